#include "qtplatform.h"

#include "eventsound.h"
#include "failure.h"
#include "settingsstore.h"
#include "startprogram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace miv {

QtPlatform::QtPlatform() = default;

QtPlatform::QtPlatform(const QString& settingsStore)
    : m_settingsFile(settingsStore)
{
}

QtPlatform::~QtPlatform() = default;

SettingsStore& QtPlatform::store(const QString& application)
{
    if (!m_store || m_application != application) {
        m_application = application;
        m_store = m_settingsFile.isEmpty() ? std::make_unique<SettingsStore>(NativeStore{application})
                                           : std::make_unique<SettingsStore>(m_settingsFile);
    }
    return *m_store;
}

QString QtPlatform::settingsPlace(const QString& application) { return store(application).place(); }

QString QtPlatform::ReadSetting(const QString& application, const QString& section, const QString& key)
{
    return store(application).read(section, key);
}

void QtPlatform::WriteSetting(const QString& application, const QString& section, const SettingValues& values)
{
    store(application).write(section, values);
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
    // The style makes a new icon for each box's OK button, and Qt's pixmap cache
    // keeps the images of every icon once drawn, until its 10 MB are full: about
    // half a kilobyte a box. Every box shows the first box's icon instead, whose
    // images the cache keeps once. A style that shows no icons there gets none.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok); ok && !ok->icon().isNull()) {
        if (m_okIcon.isNull())
            m_okIcon = ok->icon();
        ok->setIcon(m_okIcon);
    }
    box.exec();
}

qint64 QtPlatform::StartProcess(const QString& program, const QString& argument, WindowState state)
{
    return startProgram(program, argument, state);
}

// On the freedesktop desktops Qt runs xdg-open, which has started once this returns;
// whether a browser then shows the page is not seen here.
void QtPlatform::OpenInDefaultBrowser(const QString& address)
{
    if (!QDesktopServices::openUrl(QUrl(address)))
        throw Failure(QStringLiteral("the desktop opens no browser for ") + address);
}

// Windows and macOS beep with the system's own sound. On the other desktops
// Qt's beep is the X bell, which reaches a speaker only where the desktop turns
// it into a sound, and nothing at all on Wayland: they get the theme's sound.
void QtPlatform::SoundBeep()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!m_eventSound)
        m_eventSound = std::make_unique<EventSound>();
    if (m_eventSound->play())
        return;
#endif
    QApplication::beep();
}

QLocale QtPlatform::locale() const { return QLocale::system(); }

} // namespace miv
