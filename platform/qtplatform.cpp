#include "platform/qtplatform.h"

#include "platform/failure.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace miv {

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
    }
    return *m_store;
}

QString QtPlatform::settingsLocation(const QString& application)
{
    return store(application).fileName();
}

QString QtPlatform::ReadSetting(const QString& application, const QString& section, const QString& key)
{
    QSettings& settings = store(application);
    const QVariant value = settings.value(section + u'/' + key);
    // The INI reader splits an unquoted "25,5" that someone typed into the file.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

void QtPlatform::WriteSetting(const QString& application, const QString& section, const QString& key,
                              const QString& value)
{
    QSettings& settings = store(application);
    settings.setValue(section + u'/' + key, value);
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw Failure(QStringLiteral("the store cannot be written"));
    case QSettings::FormatError:
        throw Failure(QStringLiteral("the store is not in a readable format"));
    }
}

void QtPlatform::ShowMessageBox(const QString& text, MessageStyle style, const std::optional<QString>& title)
{
    QMessageBox box(style == MessageStyle::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                    title.value_or(QApplication::applicationName()), QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Some styles draw a lone carriage return as a space; the lines must stay lines.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(text).replace(u'\r', u'\n'));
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
    process.setProgram(file.absoluteFilePath());
    process.setArguments({argument});
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([state](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = state == WindowState::MinimizedWithFocus ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    });
#else
    Q_UNUSED(state) // no standard way to ask a new X11 or Wayland program for a window state
#endif
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw Failure(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
    return pid;
}

void QtPlatform::SoundBeep()
{
    QApplication::beep();
}

QLocale QtPlatform::locale() const
{
    return QLocale::system();
}

} // namespace miv
