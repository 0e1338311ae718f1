/*
 * Opens Form1 on a settings file in a temporary folder, changes its widgets and closes it, which
 * is what saves. The result is judged by opening a second form on a copy of the file and comparing
 * what the two show, or by comparing the file's bytes where nothing should have been rewritten. A
 * failed save does not stop the close; its reason is read from the form afterwards. The QtPlatform
 * carries the path and is created before its form, and a test that prepares a file does so before
 * either.
 */
#include "failure.h"
#include "form1.h"
#include "qtplatform.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace miv;
using namespace Qt::StringLiterals;
using test::bytesOf;
using test::writeBytes;

namespace {

// The values a run shows, for comparing one run with the next.
struct Shown
{
    QString rate;
    int check1;
    test::PanelSnapshot panel;

    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shown(const Form1& form) { return {form.txtK->text(), checkValue(form.Check1), test::PanelSnapshot::of(form)}; }

QString decimal(const QString& integral, const QString& fraction)
{
    return integral + QLocale::system().decimalPoint() + fraction;
}

} // namespace

namespace QTest {
// QCOMPARE calls this for its failure message and frees the result with delete[], so the text has
// to be a qstrdup copy, not a pointer into the temporary byte array.
template <> char* toString(const Shown& s)
{
    const auto cut = [](const QString& text) { return text.size() > 60 ? text.left(60) + u"…"_s : text; };
    return qstrdup(QStringLiteral("txtK \"%1\", Check1 %2, %3")
                       .arg(cut(s.rate))
                       .arg(s.check1)
                       .arg(s.panel.toString())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

Q_DECLARE_METATYPE(Shown)

class tst_SavedSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every data row, so no row sees a file that another left.
    void init();
    void roundTripThroughRestart_data();
    void roundTripThroughRestart();
    void unusableFile_data();
    void unusableFile();
    void failureReachesTheClose_data();
    void failureReachesTheClose();
    void twoWindows_data();
    void twoWindows();
    void unchangedValuesStay_data();
    void unchangedValuesStay();

private:
    // Another run on the file: QSettings keeps a file that it has read by its
    // name, so the next run reads a copy under a new name, from the disk.
    std::unique_ptr<QtPlatform> nextRun();
    // Closes the window, which saves, and checks that the next run shows what it showed.
    void closeAndComeBack(Form1& form);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    int m_runs = 0;
};

void tst_SavedSettings::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(m_folder->filePath(u"Miv"_s)));
    m_path = m_folder->filePath(u"Miv/Miv.conf"_s);
}

std::unique_ptr<QtPlatform> tst_SavedSettings::nextRun()
{
    const QString copy = m_folder->filePath(QStringLiteral("run-%1.conf").arg(++m_runs));
    if (QFile::exists(m_path))
        QFile::copy(m_path, copy);
    return std::make_unique<QtPlatform>(copy);
}

void tst_SavedSettings::closeAndComeBack(Form1& form)
{
    const Shown left = shown(form);
    // A failed check here returns only from this helper, not from the test that called it, so
    // callers make it their last step.
    QVERIFY(form.close());
    QCOMPARE(form.unloadFailure().value_or(QString()), QString());
    const auto platform = nextRun();
    const Form1 again(*platform);
    QCOMPARE(shown(again), left);
}

void tst_SavedSettings::roundTripThroughRestart_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("check1");
    // 0 is Option1 with Check2 off and no path, 1 is Option1 with Check2 on and the path in Text1,
    // 2 is Option2 with the path in Text2.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("path");

    QTest::newRow("fractional rate, beep off, MSIE at a Cyrillic path with spaces")
        << decimal(u"25"_s, u"5"_s) << 0 << 1 << u"C:\\Program Files\\Мой Интернет Эксплорер\\iexplore.exe"_s;
    QTest::newRow("another browser at a Unix path with spaces")
        << u"31"_s << 1 << 2 << u"/opt/Мой браузер/bin/браузер"_s;
    QTest::newRow("quotes, semicolons, commas, equals signs and backslashes")
        << decimal(u"0"_s, u"25"_s) << 1 << 2 << uR"(D:\a;b,c="d" e=f\x.exe)"_s;
    QTest::newRow("blanks at a folder's ends") << u"25"_s << 1 << 1 << u"/opt/ my browser /firefox"_s;
    QTest::newRow("control characters") << u"25"_s << 1 << 2 << u"a\u0001b\tc\u007f\u001b[0m"_s;
    QTest::newRow("texts QSettings could take for its own types") << u"25"_s << 1 << 2 << u"@Rect(1 2 3 4)"_s;
    QTest::newRow("characters beyond the basic plane") << u"25"_s << 1 << 2 << u"/home/\U0001F98A/fox"_s;
    QTest::newRow("a megabyte path") << u"1E+20"_s << 0 << 2 << QString(1 << 20, u'x');
    QTest::newRow("empty path") << u"25"_s << 1 << 2 << QString();
    QTest::newRow("MSIE at its standard place") << u"25"_s << 1 << 0 << QString();
}

void tst_SavedSettings::roundTripThroughRestart()
{
    QFETCH(QString, rate);
    QFETCH(int, check1);
    QFETCH(int, choice);
    QFETCH(QString, path);

    QtPlatform platform(m_path);
    Form1 form(platform);
    form.txtK->setText(rate);
    setCheckValue(form.Check1, check1);
    (choice == 2 ? form.Option2 : form.Option1)->setChecked(true);
    setCheckValue(form.Check2, choice == 1 ? 1 : 0);
    if (choice != 0)
        (choice == 2 ? form.Text2 : form.Text1)->setText(path);
    closeAndComeBack(form);
}

void tst_SavedSettings::unusableFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("check1");
    QTest::addColumn<bool>("option1");

    QTest::newRow("empty") << QByteArray() << "25" << 1 << true;
    // A format error in reading leaves the rest of the file readable.
    QTest::newRow("section header not closed") << QByteArray("[Startup\nKurs=30\n") << "30" << 1 << true;
    // The line without an equals sign is lost by itself: the rate falls back to 25, yet Beep=0
    // after it still counts.
    QTest::newRow("line without an equals sign") << QByteArray("[Startup]\nKurs 30\nBeep=0\n") << "25" << 0 << true;
    // The length is passed because the data begins with a null byte, at which a plain C string
    // would end.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\x80[\x00]=\x9C\n\x00Kurs\xFF=\x01", 18) << "25" << 1
                            << true;
    QTest::newRow("not INI but JSON") << QByteArray("{\"Startup\": {\"Kurs\": 30, \"Beep\": 0}}\n") << "25" << 1
                                      << true;
    QTest::newRow("not INI but XML") << QByteArray("<?xml version=\"1.0\"?>\n<Startup Kurs=\"30\"/>\n") << "25" << 1
                                     << true;
    // 65,536 nines are no usable rate, but the value is refused alone: Beep on the next line is
    // still taken.
    QTest::newRow("a rate of 64 KiB") << "[Startup]\nKurs=" + QByteArray(64 * 1024, '9') + "\nBeep=0\n"
                                      << "25" << 0 << true;
    // \x35 is the digit 5. Written plainly after \x01 it would join that escape, since \x takes in
    // all the hex digits that follow.
    QTest::newRow("control characters") << QByteArray("[Startup]\nKurs=2\x01\x35\nBeep=\x07\nBrowser=\x1B[1\n") << "25"
                                        << 1 << true;
    QTest::newRow("not UTF-8") << QByteArray("[Startup]\nKurs=2\xFF\x35\nBeep=\xC0\n") << "25" << 1 << true;
    // QSettings decodes values that begin with @. The byte array comes out as the text 2, which
    // selects the second option, so option1 is false; Kurs and Beep yield no usable number and
    // stay at 25 and 1.
    QTest::newRow("values QSettings reads as other types")
        << QByteArray("[Startup]\nKurs=@Rect(1 2 3 4)\nBeep=@Invalid()\nBrowser=@ByteArray(2)\nBPath=@Size(1 2)\n")
        << "25" << 1 << false;
    // The open quote takes the following lines into BPath, so Browser=2 and Kurs=30 never become
    // values and the defaults show.
    QTest::newRow("a quote left open") << QByteArray("[Startup]\nBPath=\"/opt/x\nBrowser=2\nKurs=30\n") << "25" << 1
                                       << true;
}

// Whatever the file holds, the window shows, the loaders keep what they cannot
// use, and loading leaves the file as it is, as does a close that changed nothing.
void tst_SavedSettings::unusableFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rate);
    QFETCH(int, check1);
    QFETCH(bool, option1);

    QVERIFY(writeBytes(m_path, file));
    QtPlatform platform(m_path);
    Form1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.txtK->text(), rate);
    QCOMPARE(checkValue(form.Check1), check1);
    QCOMPARE(form.Option1->isChecked(), option1);
    QCOMPARE(bytesOf(m_path), file);
    closeAndComeBack(form);
}

enum class Fault {
    Refused, // the store refused at the start: a FIFO in the file's place
    CutShort, // the write cut short by a file-size limit, as a full disk cuts it
};
Q_DECLARE_METATYPE(Fault)

void tst_SavedSettings::failureReachesTheClose_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a store refused at the start") << Fault::Refused << u"не обычный файл"_s;
    QTest::newRow("a write cut short") << Fault::CutShort << u"нет места"_s;
}

// The close records why nothing was saved, and the next start shows what was there before.
void tst_SavedSettings::failureReachesTheClose()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);

    const QByteArray old = "[Startup]\nBPath=/old/path\nBeep=0\nBrowser=2\nKurs=30\n";
    // The FIFO or the old file has to be there before QtPlatform is created, since the refusal is
    // expected at the start.
    if (fault == Fault::Refused)
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    else
        QVERIFY(writeBytes(m_path, old));
    QtPlatform platform(m_path);
    Form1 form(platform);
    const Shown before = shown(form);
    setCheckValue(form.Check1, 1);
    form.txtK->setText(u"31"_s);
    // Far more text than the 4096 bytes allowed below, so that the save runs into the limit part
    // way.
    form.Text2->setText(QString(64 * 1024, u'z'));

    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit oldLimit = limit;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    limit.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Kept in a variable and checked later: a failing QVERIFY returns at once and would leave the
    // limit on the whole process, test log included.
    const bool closed = form.close();
    setrlimit(RLIMIT_FSIZE, &oldLimit);

    QVERIFY(closed);
    QVERIFY(form.unloadFailure());
    QVERIFY2(form.unloadFailure()->contains(reason), qPrintable(*form.unloadFailure()));
    // With a FIFO in the file's place there is nothing for nextRun to copy: opening one for
    // reading waits for a writer.
    if (fault == Fault::CutShort) {
        const auto next = nextRun();
        const Form1 again(*next);
        QCOMPARE(shown(again), before);
    }
}

void tst_SavedSettings::twoWindows_data()
{
    QTest::addColumn<QString>("firstRate"); // what each window changes; empty: nothing
    QTest::addColumn<QString>("firstPath"); // a path for another browser
    QTest::addColumn<QString>("lastRate");
    QTest::addColumn<QString>("lastPath");
    QTest::addColumn<QString>("rate"); // what the next start shows
    QTest::addColumn<QString>("path"); // Text2 at the next start; empty: the browser of before

    QTest::newRow("one the browser, the other the rate")
        << QString() << u"/opt/a"_s << u"32"_s << QString() << u"32"_s << u"/opt/a"_s;
    QTest::newRow("both the rate: the later close wins")
        << u"31"_s << QString() << u"32"_s << QString() << u"32"_s << QString();
    // The last window still shows rate 30 and the old browser when it closes, so writing all its
    // values would undo the first one's 31 and /opt/a.
    QTest::newRow("the later one changed nothing")
        << u"31"_s << u"/opt/a"_s << QString() << QString() << u"31"_s << u"/opt/a"_s;
}

// Two windows open at once: each close stores what that window changed, and
// nothing else, into the file as the other left it.
void tst_SavedSettings::twoWindows()
{
    QFETCH(QString, firstRate);
    QFETCH(QString, firstPath);
    QFETCH(QString, lastRate);
    QFETCH(QString, lastPath);
    QFETCH(QString, rate);
    QFETCH(QString, path);

    QVERIFY(writeBytes(m_path, "[Startup]\nKurs=30\nBrowser=0\n"));
    // Both forms load the file before either is changed, so each starts from rate 30 and knows
    // nothing of the other.
    QtPlatform firstPlatform(m_path);
    QtPlatform lastPlatform(m_path);
    Form1 first(firstPlatform);
    Form1 last(lastPlatform);
    const auto change = [](Form1& form, const QString& rate, const QString& path) {
        if (!rate.isEmpty())
            form.txtK->setText(rate);
        if (!path.isEmpty()) {
            form.Option2->setChecked(true);
            form.Text2->setText(path);
        }
    };
    change(first, firstRate, firstPath);
    change(last, lastRate, lastPath);
    QVERIFY(first.close());
    QVERIFY(last.close());
    QCOMPARE(first.unloadFailure().value_or(QString()), QString());
    QCOMPARE(last.unloadFailure().value_or(QString()), QString());

    const auto next = nextRun();
    const Form1 again(*next);
    QCOMPARE(again.txtK->text(), rate);
    QCOMPARE(again.Option2->isChecked(), !path.isEmpty());
    if (!path.isEmpty())
        QCOMPARE(again.Text2->text(), path);
}

void tst_SavedSettings::unchangedValuesStay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("change"); // whether the user changes the beep switch

    // Picks the sign the system locale does not use. The comma form is quoted because QSettings
    // splits an unquoted value at commas into a list.
    const QByteArray otherSeparator = QLocale::system().decimalPoint() == u","_s ? "27.5" : "\"27,5\"";
    // The leading zeros would be lost if the values were written back as numbers, so equal bytes
    // show that they were left alone.
    QTest::newRow("nothing changed: nothing written") << QByteArray("[Startup]\nKurs=0030\nBrowser=00\n") << false;
    QTest::newRow("a rate under the other decimal separator")
        << QByteArray("[Startup]\nKurs=" + otherSeparator + "\n") << true;
    // The slash and 32,767 letters make 32,768 characters, one more than a QLineEdit holds by
    // default, so the window shows a shortened path that must not reach the file.
    QTest::newRow("a browser path longer than its field holds")
        << QByteArray("[Startup]\nBrowser=2\nBPath=/" + QByteArray(32767, 'p') + "\n") << true;
}

// A value the user did not change is not written back, even where the window
// could not show it as it is stored.
void tst_SavedSettings::unchangedValuesStay()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, change);

    QVERIFY(writeBytes(m_path, file));
    QtPlatform platform(m_path);
    Form1 form(platform);
    // The files of the rows that get here have no Beep line, so the switch starts at 1 and setting
    // 0 is a real change.
    if (change)
        setCheckValue(form.Check1, 0);
    QVERIFY(form.close());
    QCOMPARE(form.unloadFailure().value_or(QString()), QString());

    // The new line is expected behind bytes that are otherwise identical, so the check also
    // catches reordered keys or a changed way of quoting.
    QCOMPARE(bytesOf(m_path), change ? file + "Beep=0\n" : file);
}

QTEST_MAIN(tst_SavedSettings)
#include "tst_savedsettings.moc"
