#include "qtplatform.h"

#include "failure.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <filesystem>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace miv {

namespace {

    // Where the native store is an INI file too.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    constexpr bool nativeStoreIsFile = true;
#else
    constexpr bool nativeStoreIsFile = false;
#endif

    QString settingText(const QVariant& value)
    {
        // The INI reader splits an unquoted "25,5" that someone typed into the file.
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(u',');
        return value.toString();
    }

    // What of a value must come back from the file; empty when any value will
    // do. Texts come back as the file holds them: in UTF-8, where what is no
    // character becomes U+FFFD. Lists and values of Qt's other types, which
    // someone else may have left in the file, may come back as other types.
    QString fingerprint(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            QStringEncoder toUtf8(QStringEncoder::Utf8);
            return QString::number(value.typeId()) + u':' + QString::fromUtf8(toUtf8(settingText(value)));
        }
        default:
            return QString();
        }
    }

    // The texts that must come back, by key. Keys are looked up, not listed:
    // QSettings lists keys that it cannot find again, which it writes under other names.
    using Texts = QMap<QString, QString>;

    Texts texts(QSettings& settings)
    {
        Texts all;
        for (const QString& key : settings.allKeys()) {
            // A key with an empty part ("=r" after a lone "[") is written back
            // under another name, and would pass for a file cut short for good.
            if (key.split(u'/').contains(QString()))
                continue;
            const QString value = fingerprint(settings.value(key));
            if (!value.isEmpty())
                all.insert(key, value);
        }
        return all;
    }

    bool holds(QSettings& written, const Texts& meant)
    {
        for (auto it = meant.cbegin(); it != meant.cend(); ++it) {
            if (fingerprint(written.value(it.key())) != it.value())
                return false;
        }
        return true;
    }

    std::optional<QByteArray> fileBytes(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // Replaces `to` in one step, so that it is always either the old file or the new one.
    bool replaceFile(const QString& from, const QString& to)
    {
#ifdef Q_OS_WIN
        const std::filesystem::path source(from.toStdWString()), target(to.toStdWString());
#else
        const std::filesystem::path source(QFile::encodeName(from).toStdString()),
            target(QFile::encodeName(to).toStdString());
#endif
        std::error_code error;
        std::filesystem::rename(source, target, error);
        return !error;
    }

    // A new empty file beside `target`, under a name that no QSettings has read yet.
    std::optional<QString> newFileBeside(const QString& target)
    {
        QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            return std::nullopt;
        return file.fileName();
    }

    // QSettings does not say why it could not write; the usual reasons can be seen from outside.
    QString writeProblem(const QString& path)
    {
        const QFileInfo file(path);
        if (file.isDir())
            return QStringLiteral("\"%1\" is a folder").arg(path);
        QString folder = file.absolutePath();
        while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("\"%1\" is not a folder").arg(folder);
        if (file.exists() && !file.isWritable())
            return QStringLiteral("the file is read-only");
        return QStringLiteral("nothing can be written in \"%1\"").arg(folder);
    }

    Failure cannotWrite(const QString& path)
    {
        return Failure(QStringLiteral("the settings file cannot be written: ") + writeProblem(path));
    }

} // namespace

QtPlatform::QtPlatform() = default;

QtPlatform::QtPlatform(const QString& settingsFile)
    : m_settingsFile(settingsFile)
{
}

QtPlatform::~QtPlatform() = default;

QSettings& QtPlatform::store(const QString& application)
{
    if (!m_store || m_application != application) {
        m_application = application;
        m_store = m_settingsFile.isEmpty()
            ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, application, application)
            : std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
        m_location = m_store->fileName();
        // Reading every section now makes QSettings tell at once what it cannot read.
        m_store->allKeys();
        m_unreadable = m_store->status() == QSettings::AccessError;
    }
    return *m_store;
}

QString QtPlatform::settingsLocation(const QString& application)
{
    store(application);
    return m_location;
}

QString QtPlatform::ReadSetting(const QString& application, const QString& section, const QString& key)
{
    return settingText(store(application).value(section + u'/' + key));
}

void QtPlatform::WriteSetting(const QString& application, const QString& section, const QString& key,
                              const QString& value)
{
    QSettings& settings = store(application);
    // Writing would replace a file that may hold the user's settings with the nothing that could be read of it.
    if (m_unreadable)
        throw Failure(QStringLiteral("the settings file cannot be read, so it is left as it is"));
    if (nativeStoreIsFile || !m_settingsFile.isEmpty()) {
        writeToFile(section + u'/' + key, value);
        return;
    }
    settings.setValue(section + u'/' + key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure(QStringLiteral("the settings cannot be written to ") + m_location);
}

// QSettings writes through a temporary file, but it commits one that a short
// write (a full disk, a size limit) cut off and reports success; and after a
// format error from reading it reports no failed write at all. So the new file
// is made beside the old one, read back under another name (QSettings answers
// from its cache for a file it has written) and only if it holds what was meant
// does it take the old one's place.
void QtPlatform::writeToFile(const QString& key, const QString& value)
{
    // A link to the file, as some keep their settings under version control, stays a link.
    const QFileInfo location(m_location);
    const QString target = !location.isSymLink() ? m_location
        : location.exists()                      ? location.canonicalFilePath()
                                                 : location.symLinkTarget();
    const std::optional<QByteArray> before = fileBytes(target);
    if (!before && QFileInfo::exists(target))
        throw Failure(QStringLiteral("the settings file cannot be read, so it is left as it is"));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw cannotWrite(target);

    QStringList made;
    const auto removeMade = qScopeGuard([&made] {
        for (const QString& file : std::as_const(made))
            QFile::remove(file);
    });
    const std::optional<QString> draft = newFileBeside(target);
    if (!draft)
        throw cannotWrite(target);
    made << *draft;
    if (before) {
        QFile copy(*draft);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(*before) != before->size() || !copy.flush())
            throw Failure(QStringLiteral("the settings file cannot be written in full (is the disk full?); the "
                                         "previous one is kept"));
    }
    Texts meant;
    {
        QSettings settings(*draft, QSettings::IniFormat);
        settings.setValue(key, value);
        meant = texts(settings);
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            throw cannotWrite(target);
    }
    const std::optional<QString> checked = newFileBeside(target);
    if (!checked)
        throw cannotWrite(target);
    made << *checked;
    if (!replaceFile(*draft, *checked))
        throw cannotWrite(target);
    auto written = std::make_unique<QSettings>(*checked, QSettings::IniFormat);
    // Every line that QSettings writes ends with a line end; a cut one seldom does.
    const QByteArray bytes = fileBytes(*checked).value_or(QByteArray());
    if ((!bytes.isEmpty() && !bytes.endsWith('\n')) || !holds(*written, meant))
        throw Failure(QStringLiteral("the settings file cannot be written in full (is the disk full?); the previous "
                                     "one is kept"));
    if (before)
        QFile::setPermissions(*checked, QFileInfo(target).permissions());
    if (!replaceFile(*checked, target))
        throw cannotWrite(target);
    // It holds what the file now holds, read from the disk.
    m_store = std::move(written);
}

void QtPlatform::ShowMessageBox(const QString& text, MessageStyle style, const std::optional<QString>& title)
{
    QMessageBox box(style == MessageStyle::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                    title.value_or(QApplication::applicationName()), QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Some styles draw a lone carriage return as a space; the lines must stay lines.
    // A carriage return before a line feed is the same one break.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    box.exec();
}

qint64 QtPlatform::StartProcess(const QString& program, const QString& argument, WindowState state)
{
    // The program is the file at exactly this path: no shell, no search of PATH,
    // no splitting at spaces, so nothing planted elsewhere can run instead.
    const QFileInfo file(program);
    if (program.isEmpty() || !file.isFile() || !file.isExecutable())
        throw Failure(QStringLiteral("cannot start %1").arg(program));

    QProcess process;
    process.setArguments({argument});
#ifdef Q_OS_WIN
    // CreateProcess looks for a relative name in several folders, the program's own first;
    // Windows itself resolves ".." by name, so the absolute form is the same file.
    process.setProgram(QDir::toNativeSeparators(file.absoluteFilePath()));
    process.setCreateProcessArgumentsModifier([state](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = state == WindowState::MinimizedWithFocus ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    });
#else
    // The checked path goes to exec as it is: tidying "link/.." by name could name
    // another file than the one the system finds. Without a slash QProcess would search PATH.
    process.setProgram(program.contains(u'/') ? program : QStringLiteral("./") + program);
    Q_UNUSED(state) // no standard way to ask a new X11 or Wayland program for a window state
#endif
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw Failure(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
    return pid;
}

void QtPlatform::SoundBeep() { QApplication::beep(); }

QLocale QtPlatform::locale() const { return QLocale::system(); }

} // namespace miv
