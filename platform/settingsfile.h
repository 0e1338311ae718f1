#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <utility>

class QSettings;

namespace miv {

// The user's own store of an application's settings, wherever the platform
// keeps such things: an INI file under the XDG config folder on Unix, the
// registry on Windows.
struct NativeStore
{
    QString application;
};

// One settings store: an INI file, or the platform's native one. Keys are
// "section/key". A file is never written in place: each write makes the new
// file beside it, reads it back and only then lets it take the old one's place,
// so that the file on disk always holds one whole write or the one before.
class SettingsFile final
{
public:
    // Keys and their new values, committed together; a later value of a key wins.
    using Values = QList<std::pair<QString, QString>>;

    explicit SettingsFile(const QString& iniFile);
    explicit SettingsFile(const NativeStore& store);
    ~SettingsFile();
    Q_DISABLE_COPY_MOVE(SettingsFile)

    // Where the settings live, for telling the user.
    QString location() const { return m_location; }

    // An empty text when the key is missing.
    QString read(const QString& key) const;

    // Throws Failure. A file then holds what it held before: all the values
    // land in it, or none does. The registry takes them one by one.
    void write(const Values& values);

    // Where a write makes its draft before the file beside the old one: a
    // folder on a memory file system, which the user's runtime folder usually
    // is; or none, to make the draft beside the old file.
    QString scratchParent() const { return m_scratchParent; }
    void setScratchParent(const QString& folder) { m_scratchParent = folder; }

private:
    void open();
    void writeToFile(const Values& values);

    std::unique_ptr<QSettings> m_store;
    QString m_location;
    bool m_isFile;
    QString m_scratchParent;
    bool m_unreadable = false; // the file is there but could not be read
};

} // namespace miv
