// libFuzzer target: the real settings store, its file written by someone else.
//
// The input is the whole INI file of a QtPlatform in a temporary folder, as a
// sync tool, an editor or a broken disk may have left it. Whatever it holds:
// the store reads each of the four values as QSettings reads it, the window
// builds and shows, loading leaves the file as it was, the browser panel is in
// one of its states, txtK holds "25" or a number's general form, an enabled
// path field holds the stored path; after the user changes the rate and the
// beep switch (and, for inputs of an odd length, the browser), a save followed
// by a fresh start shows the same values again, and QSettings reads from the
// saved file what was saved and every other key as it was before.

#include "forminvariants.h"
#include "fuzzapplication.h"
#include "qtplatform.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace miv;
using namespace Qt::StringLiterals;

namespace {

const char* const target = "fuzz_settingsfile";
QTemporaryDir* folder = nullptr;

void check(bool condition, const QString& what, const QByteArray& input)
{
    if (!condition)
        fuzz::fail(target, what, input);
}

QString loadedViolation(const Form1& form, QtPlatform& platform)
{
    QString wrong = test::panelViolation(form);
    if (wrong.isEmpty())
        wrong = test::rateViolation(form, platform);
    const QString path = platform.ReadSetting(settingsApplication, settingsSection, settingKeys::bpath);
    if (wrong.isEmpty() && form.Text1->isEnabled() && form.Text1->text() != path)
        wrong = QStringLiteral("Text1 is enabled but holds \"%1\"").arg(form.Text1->text());
    if (wrong.isEmpty() && form.Text2->isEnabled() && form.Text2->text() != path)
        wrong = QStringLiteral("Text2 is enabled but holds \"%1\"").arg(form.Text2->text());
    return wrong;
}

const QStringList savedKeys{settingsSection + u'/' + settingKeys::kurs, settingsSection + u'/' + settingKeys::beep,
                            settingsSection + u'/' + settingKeys::browser, settingsSection + u'/' + settingKeys::bpath};

// Every key as QSettings reads it from these bytes, in a file of a new name:
// QSettings answers from its cache for a name it has read.
// With `textOnly`, a key that QSettings reads as a value of a type of its own
// (from "@Variant(…)") is left out: such a value is no text Miv wrote.
QMap<QString, QString> readBack(const QByteArray& bytes, bool textOnly = false)
{
    static quint64 copies = 0;
    const QString path = folder->filePath(QStringLiteral("copy-%1.conf").arg(++copies));
    QMap<QString, QString> keys;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {{QStringLiteral("(cannot write)"), path}};
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        const auto text = [&settings](const QString& key) {
            const QVariant value = settings.value(key);
            return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
        };
        for (const QString& key : settings.allKeys()) {
            // A name with an empty part cannot be looked up under the name that allKeys() gives.
            if (!key.split(u'/').contains(QString()))
                keys.insert(key, text(key));
        }
        for (const QString& key : savedKeys) {
            const int type = settings.value(key).typeId();
            const bool isText = type == QMetaType::QString || type == QMetaType::QStringList
                || type == QMetaType::QByteArray || type == QMetaType::QVariantList || type == QMetaType::QRect
                || type == QMetaType::QSize || type == QMetaType::QPoint || type == QMetaType::UnknownType;
            if (textOnly && !isText)
                keys.remove(key);
            else if (textOnly)
                keys.insert(key, text(key));
            else
                keys.insert(key, settings.contains(key) ? text(key) : QStringLiteral("(missing)"));
        }
    }
    QFile::remove(path);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A store on disk syncs every write to it; in memory the fuzzer tries a hundred times as many files.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    fuzz::startApplication();
    folder = new QTemporaryDir;
    // libFuzzer ends the process with exit(), which would leave the folder behind in memory.
    std::atexit([] { delete folder; });
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // A new name for every input: QSettings caches a file it has read by its name, size and time.
    static quint64 serial = 0;
    const QString path = folder->filePath(QStringLiteral("Miv-%1.conf").arg(++serial));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly) && file.write(input) == input.size(),
              QStringLiteral("cannot write ") + path, input);
    }

    test::SavedState saved;
    QMap<QString, QString> written; // what the store says it saved, by key
    {
        QtPlatform platform(path);
        Form1 form(platform);
        form.show();
        check(form.isVisible(), QStringLiteral("the window does not show"), input);
        const QString wrong = loadedViolation(form, platform);
        check(wrong.isEmpty(), wrong, input);
        check(test::bytesOf(path) == input, QStringLiteral("loading changed the file"), input);
        const QMap<QString, QString> oracle = readBack(input, true);
        for (const QString& key : savedKeys) {
            const QString read = platform.ReadSetting(settingsApplication, settingsSection, key.section(u'/', 1));
            check(!oracle.contains(key) || oracle.value(key) == read,
                  QStringLiteral("%1 reads as \"%2\", QSettings reads \"%3\"").arg(key, read, oracle.value(key)),
                  input);
        }
        form.txtK->setText(form.txtK->text() == u"31" ? u"32"_s : u"31"_s);
        if (const int beep = checkValue(form.Check1); beep < 2)
            setCheckValue(form.Check1, 1 - beep);
        if (input.size() % 2 == 1) {
            form.Option2->setChecked(true);
            form.Text2->setText(form.Text2->text() + u'x');
        }
        saved = test::savedState(form);
        try {
            form.module().SaveSettings();
        } catch (const Failure& failure) {
            fuzz::fail(target, QStringLiteral("saving failed: ") + failure.reason(), input);
        }
        for (const QString& key : savedKeys)
            written.insert(key, platform.ReadSetting(settingsApplication, settingsSection, key.section(u'/', 1)));
    }
    // The four keys read back as saved; what the window did not save reads as it did before.
    {
        QMap<QString, QString> expected = readBack(input, true);
        QMap<QString, QString> after = readBack(test::bytesOf(path), true);
        for (const QString& key : savedKeys) {
            // A greyed Check1 is not saved: what the file held stays.
            if (key == settingsSection + u'/' + settingKeys::beep && saved.beep == 2)
                written.insert(key, expected.value(key));
            check(!after.contains(key) || after.value(key) == written.value(key),
                  QStringLiteral("%1 was saved as \"%2\" and reads back as \"%3\"")
                      .arg(key, written.value(key), after.value(key)),
                  input);
            expected.remove(key);
            after.remove(key);
        }
        check(after == expected, QStringLiteral("a save changed other keys"), input);
    }
    {
        QtPlatform platform(path);
        Form1 again(platform);
        const QString wrong = loadedViolation(again, platform);
        check(wrong.isEmpty(), QStringLiteral("after a save and a fresh start: ") + wrong, input);
        const test::SavedState restored = test::savedState(again);
        check(restored == saved, QStringLiteral("saved %1, restored %2").arg(saved.toString(), restored.toString()),
              input);
    }
    QFile::remove(path);
    return 0;
}
