#pragma once

#include "platform.h"

#include <QIcon>
#include <QString>
#include <memory>

namespace miv {

class EventSound;
class SettingsStore;

// The platform services on Qt. The settings live in the user's native store
// (an INI file under the XDG config folder on Unix, the registry on Windows),
// or in the store given here (a file on Unix, a key of HKEY_CURRENT_USER on
// Windows), which is how tests keep away from the user's.
class QtPlatform final : public Platform
{
public:
    QtPlatform();
    explicit QtPlatform(const QString& settingsStore);
    ~QtPlatform() override;
    Q_DISABLE_COPY_MOVE(QtPlatform)

    QString ReadSetting(const QString& application, const QString& section, const QString& key) override;
    void WriteSetting(const QString& application, const QString& section, const SettingValues& values) override;
    void ShowMessageBox(const QString& text, MessageStyle style, const std::optional<QString>& title) override;
    qint64 StartProcess(const QString& program, const QString& argument, WindowState state) override;
    void OpenInDefaultBrowser(const QString& address) override;
    void SoundBeep() override;
    QLocale locale() const override;

    // Where the settings of `application` live, as the user is told: "Файл настроек: …".
    QString settingsPlace(const QString& application);

private:
    SettingsStore& store(const QString& application);

    QString m_settingsFile;
    QString m_application;
    std::unique_ptr<SettingsStore> m_store;
    // The boxes' OK button icon, taken from the first box that shows one.
    QIcon m_okIcon;
    // Made at the first beep, on the systems that beep with the desktop's event sound.
    std::unique_ptr<EventSound> m_eventSound;
};

} // namespace miv
