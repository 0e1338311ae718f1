#pragma once

#include "failure.h"
#include "platform.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

namespace miv::test {

// Records what the program asks of its platform and answers from memory.
class FakePlatform final : public Platform
{
public:
    struct MessageBox
    {
        QString text;
        MessageStyle style;
        std::optional<QString> title;
    };
    struct Start
    {
        QString program;
        QString argument;
        WindowState state;
    };

    explicit FakePlatform(const QLocale& locale = QLocale(QLocale::Russian, QLocale::Russia))
        : m_locale(locale)
    {
    }

    QString ReadSetting(const QString& application, const QString& section, const QString& key) override
    {
        return store.value(application + u'/' + section + u'/' + key);
    }

    // All or nothing, as the real store: a write that holds failingKey stores none of its values.
    void WriteSetting(const QString& application, const QString& section, const SettingValues& values) override
    {
        for (const auto& [key, value] : values) {
            if (key == failingKey)
                throw Failure(QStringLiteral("cannot write ") + key);
        }
        for (const auto& [key, value] : values) {
            store.insert(application + u'/' + section + u'/' + key, value);
            writes.append(key);
        }
        ++writeCalls;
    }

    void ShowMessageBox(const QString& text, MessageStyle style, const std::optional<QString>& title) override
    {
        messageBoxes.append({text, style, title});
        if (onMessageBox)
            onMessageBox();
    }

    qint64 StartProcess(const QString& program, const QString& argument, WindowState state) override
    {
        starts.append({program, argument, state});
        if (onStartProcess)
            onStartProcess();
        if (!startSucceeds)
            throw Failure(QStringLiteral("cannot start ") + program);
        return 4242;
    }

    void OpenInDefaultBrowser(const QString& address) override
    {
        opened.append(address);
        if (onStartProcess)
            onStartProcess();
        if (!startSucceeds)
            throw Failure(QStringLiteral("no default browser for ") + address);
    }

    void SoundBeep() override { ++beeps; }

    QLocale locale() const override { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // The values of Miv's own section.
    QString setting(const QString& key) const { return store.value(ownKey(key)); }
    void setSetting(const QString& key, const QString& value) { store.insert(ownKey(key), value); }
    bool hasSetting(const QString& key) const { return store.contains(ownKey(key)); }

    // The address of every browser start asked for, by a program's path or the default browser.
    QStringList launchedAddresses() const
    {
        QStringList addresses;
        for (const Start& start : starts)
            addresses.append(start.argument);
        return addresses + opened;
    }

    QMap<QString, QString> store;
    QString failingKey; // WriteSetting fails for this key
    QStringList writes; // keys written, in order
    int writeCalls = 0; // writes that stored their values
    QList<MessageBox> messageBoxes;
    std::function<void()> onMessageBox; // runs while the "modal" box is open
    QList<Start> starts;
    QStringList opened; // addresses handed to the default browser
    std::function<void()> onStartProcess; // runs while a browser's start is asked for, either way
    bool startSucceeds = true; // false: either way of starting a browser fails
    int beeps = 0;

private:
    static QString ownKey(const QString& key) { return settingsApplication + u'/' + settingsSection + u'/' + key; }

    QLocale m_locale;
};

} // namespace miv::test
