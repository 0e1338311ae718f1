#pragma once

#include "settingnames.h"

#include <QString>
#include <memory>

namespace miv {

// The user's own store of an application's settings, wherever the platform
// keeps such things: an INI file under the XDG config folder on Unix, the
// registry on Windows.
struct NativeStore
{
    QString application;
};

// One settings store, read once when it is made and written only where a
// window changed something. On Unix it is an INI file whose path is checked
// once, from "/" down, before anything is opened (see README, "Where the
// settings live"); on Windows a registry key. Each platform's file defines it.
class SettingsStore final
{
public:
    // The largest file that is read or written.
    static constexpr qint64 sizeLimit = 1024 * 1024;

    // A settings file on Unix; a key under HKEY_CURRENT_USER on Windows.
    explicit SettingsStore(const QString& location);
    explicit SettingsStore(const NativeStore& store);
    ~SettingsStore();
    Q_DISABLE_COPY_MOVE(SettingsStore)

    // Where the settings live, as the user is told: "Файл настроек: …" or "Раздел реестра: …".
    QString place() const;

    // An empty text when the key is missing.
    QString read(const QString& section, const QString& key) const;

    // Stores these values, each key once, over what the store holds now, and
    // leaves every other value as it is; nothing to store writes nothing.
    // Throws Failure, in words the user can act on. A file then holds what it
    // held before; the registry takes the values one by one.
    void write(const QString& section, const SettingValues& values);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace miv
