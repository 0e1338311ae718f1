#pragma once

#include "settingnames.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace miv {

// The user's own store of an application's settings, wherever the platform
// keeps such things: an INI file under the XDG config folder on Unix, the
// registry on Windows.
struct NativeStore
{
    QString application;
};

// One settings store: an INI file, or the platform's native one. A file is
// read with QSettings and replaced whole by each write, which changes the
// lines of the keys written and nothing else. On Unix only the user's own
// regular file, of a settings file's size, in a folder of the user's own, is
// read or replaced; anything else is neither, and every write fails.
class SettingsStore final
{
public:
    // The largest file that is read or written.
    static constexpr qint64 sizeLimit = 1024 * 1024;

    explicit SettingsStore(const QString& iniFile);
    explicit SettingsStore(const NativeStore& store);
    ~SettingsStore();
    Q_DISABLE_COPY_MOVE(SettingsStore)

    // Where the settings live, for telling the user.
    QString location() const { return m_location; }

    // An empty text when the key is missing.
    QString read(const QString& section, const QString& key) const;

    // Throws Failure. A file then holds what it held before: all the values
    // land in it, or none does. The registry takes them one by one.
    void write(const QString& section, const SettingValues& values);

private:
    void open();
    std::optional<QString> stored(const QString& key) const;
    void writeToFile(const QString& section, const SettingValues& values);

    QString m_location;
    bool m_isFile = true;
    std::unique_ptr<QSettings> m_settings; // what the store held when it was read
    QHash<QString, QString> m_written; // what writes have stored since, by "section/key"
    std::optional<QByteArray> m_bytes; // the file as this store last read or wrote it
    QString m_refusal; // why the file is neither read nor written; empty when it is
};

} // namespace miv
