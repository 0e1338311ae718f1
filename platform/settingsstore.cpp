#include "settingsstore.h"

#include "failure.h"
#include "iniedit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace miv {

namespace {

    QString settingText(const QVariant& value)
    {
        // The INI reader splits an unquoted "25,5" that someone typed into the file.
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(u',');
        return value.toString();
    }

    const QString leftAlone = QStringLiteral(", so it is neither read nor written");

    // What stands in the settings file's place: the file that a write replaces
    // (a link's target), and its bytes where it is there; or why it is left alone.
    struct Current
    {
        QString target;
        std::optional<QByteArray> bytes;
        QString refusal;
#ifdef Q_OS_UNIX
        struct stat facts = {};
#endif
    };

#ifdef Q_OS_UNIX
    QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

    // Why Miv leaves the entry alone, if it does: only the user's own are read
    // and written, so that root with someone else's environment touches nothing of theirs.
    QString ownerRefusal(const QString& path, const struct stat& facts)
    {
        return facts.st_uid == ::geteuid() ? QString()
                                           : QStringLiteral("\"%1\" belongs to another user").arg(path) + leftAlone;
    }

    QString fileRefusal(const QString& path, const struct stat& facts)
    {
        if (!S_ISREG(facts.st_mode))
            return QStringLiteral("\"%1\" is not a regular file").arg(path) + leftAlone;
        if (facts.st_size > SettingsStore::sizeLimit)
            return QStringLiteral("\"%1\" is larger than a settings file (1 MiB)").arg(path) + leftAlone;
        return ownerRefusal(path, facts);
    }
#endif

    Current inspect(const QString& location)
    {
        Current current{location, std::nullopt, QString()};
        const auto refuse = [&current](const QString& why) {
            current.refusal = why;
            return current;
        };
        const QFileInfo entry(location);
        if (entry.isSymbolicLink()) {
#ifdef Q_OS_UNIX
            struct stat facts = {};
            if (::lstat(QFile::encodeName(location).constData(), &facts) != 0)
                return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(location) + systemError());
            if (QString why = ownerRefusal(location, facts); !why.isEmpty())
                return refuse(why);
            const QString folder = entry.absolutePath();
            if (::stat(QFile::encodeName(folder).constData(), &facts) != 0)
                return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(folder) + systemError());
            if (QString why = ownerRefusal(folder, facts); !why.isEmpty())
                return refuse(why);
#endif
            // A link to the file, as some keep their settings under version control, stays a link.
            current.target = entry.exists() ? entry.canonicalFilePath() : entry.symLinkTarget();
        }
        const QFileInfo target(current.target);
#ifdef Q_OS_UNIX
        const int folder
            = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            // The first write makes the folder, or says what is in its way.
            if (errno == ENOENT || errno == ENOTDIR)
                return current;
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(target.absolutePath()) + systemError());
        }
        const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
        struct stat facts = {};
        if (::fstat(folder, &facts) != 0)
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(target.absolutePath()) + systemError());
        if (QString why = ownerRefusal(target.absolutePath(), facts); !why.isEmpty())
            return refuse(why);
        // Looked at before it is opened: opening a FIFO or a device could wait, or do something.
        const QByteArray name = QFile::encodeName(target.fileName());
        if (::fstatat(folder, name.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return current;
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(current.target) + systemError());
        }
        if (QString why = fileRefusal(current.target, facts); !why.isEmpty())
            return refuse(why);
        const int file = ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(current.target) + systemError());
        const auto closeFile = qScopeGuard([file] { ::close(file); });
        // What was opened may not be what was looked at a moment before.
        if (::fstat(file, &current.facts) != 0)
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(current.target) + systemError());
        if (QString why = fileRefusal(current.target, current.facts); !why.isEmpty())
            return refuse(why);
        QByteArray bytes(SettingsStore::sizeLimit + 1, Qt::Uninitialized);
        qsizetype size = 0;
        while (size < bytes.size()) {
            const ssize_t got = ::read(file, bytes.data() + size, size_t(bytes.size() - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(current.target) + systemError());
            if (got == 0)
                break;
            size += got;
        }
#else
        if (!target.exists())
            return current;
        if (!target.isFile())
            return refuse(QStringLiteral("\"%1\" is not a regular file").arg(current.target) + leftAlone);
        QFile file(current.target);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("\"%1\" cannot be read: ").arg(current.target) + file.errorString());
        QByteArray bytes = file.read(SettingsStore::sizeLimit + 1);
        const qsizetype size = bytes.size();
#endif
        if (size > SettingsStore::sizeLimit)
            return refuse(QStringLiteral("\"%1\" is larger than a settings file (1 MiB)").arg(current.target)
                          + leftAlone);
        bytes.truncate(size);
        current.bytes = bytes;
        return current;
    }

    // Makes the folders missing on the way to `folder`, each for the user alone,
    // under a folder of the user's own or root's. Throws Failure.
    void makeFolders(const QString& folder)
    {
        const auto cannotWrite
            = [](const QString& why) { return Failure(QStringLiteral("the settings file cannot be written: ") + why); };
        QStringList missing;
        QString existing = folder;
#ifdef Q_OS_UNIX
        struct stat facts = {};
        while (::stat(QFile::encodeName(existing).constData(), &facts) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                throw cannotWrite(QStringLiteral("\"%1\": ").arg(existing) + systemError());
            missing.prepend(existing);
            existing = QFileInfo(existing).absolutePath();
        }
        const bool isFolder = S_ISDIR(facts.st_mode);
#else
        while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing) {
            missing.prepend(existing);
            existing = QFileInfo(existing).absolutePath();
        }
        const bool isFolder = QFileInfo(existing).isDir();
#endif
        if (!isFolder)
            throw cannotWrite(QStringLiteral("\"%1\" is not a folder").arg(existing));
#ifdef Q_OS_UNIX
        if (facts.st_uid != ::geteuid() && facts.st_uid != 0)
            throw cannotWrite(QStringLiteral("\"%1\" belongs to another user").arg(existing));
        for (const QString& path : std::as_const(missing)) {
            if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
                throw cannotWrite(QStringLiteral("\"%1\" cannot be made: ").arg(path) + systemError());
        }
#else
        for (const QString& path : std::as_const(missing)) {
            if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
                throw cannotWrite(QStringLiteral("\"%1\" cannot be made").arg(path));
        }
#endif
    }

#ifdef Q_OS_UNIX
    // The old file's group, mode, access control list and other extended
    // attributes on the new file, where the user may set them; what could not
    // be kept is told on stderr, and the settings are saved all the same.
    void keepAccess(const Current& old, int file)
    {
        QStringList lost;
        struct stat facts = {};
        if (::fstat(file, &facts) == 0 && facts.st_gid != old.facts.st_gid
            && ::fchown(file, uid_t(-1), old.facts.st_gid) != 0)
            lost << QStringLiteral("group (%1)").arg(systemError());
        if (::fchmod(file, old.facts.st_mode & 07777) != 0)
            lost << QStringLiteral("mode (%1)").arg(systemError());
#ifdef Q_OS_LINUX
        // The access control list is the extended attribute system.posix_acl_access.
        const QByteArray path = QFile::encodeName(old.target);
        QByteArray names(qsizetype(qMax<ssize_t>(::llistxattr(path.constData(), nullptr, 0), 0)), Qt::Uninitialized);
        names.truncate(qMax<ssize_t>(::llistxattr(path.constData(), names.data(), size_t(names.size())), 0));
        for (const QByteArray& name : names.split('\0')) {
            if (name.isEmpty())
                continue;
            QByteArray value(qsizetype(qMax<ssize_t>(::lgetxattr(path.constData(), name.constData(), nullptr, 0), 0)),
                             Qt::Uninitialized);
            const ssize_t size = ::lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
            if (size < 0 || ::fsetxattr(file, name.constData(), value.constData(), size_t(size), 0) != 0)
                lost << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), systemError());
        }
#endif
        if (!lost.isEmpty())
            qWarning("miv: %s was saved without the old file's %s", qPrintable(old.target),
                     qPrintable(lost.join(QStringLiteral(", "))));
    }
#endif

    // The new file's name is on the disk once its folder is.
    void syncFolder(const QString& folder)
    {
#ifdef Q_OS_UNIX
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
#else
        Q_UNUSED(folder)
#endif
    }

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The user's configuration folder by the freedesktop rules: $XDG_CONFIG_HOME
    // where it is an absolute path, else .config in the home folder, which is
    // the account's own where $HOME is no absolute path. Empty where there is no home.
    QByteArray configFolder()
    {
        QByteArray config = qgetenv("XDG_CONFIG_HOME");
        if (config.startsWith('/'))
            return config;
        QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            const passwd* account = ::getpwuid(::geteuid());
            home = account && account->pw_dir ? QByteArray(account->pw_dir) : QByteArray();
        }
        return home.startsWith('/') ? home + "/.config" : QByteArray();
    }
#endif

    // The registry, or on macOS the property list; none where the native store is an INI file.
    std::unique_ptr<QSettings> nativeSettings([[maybe_unused]] const QString& application)
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        return nullptr;
#else
        auto settings
            = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, application, application);
        // The user's own store alone: a key it lacks is missing, not taken from the
        // organisation's or a system-wide one that someone else put there.
        settings->setFallbacksEnabled(false);
        return settings;
#endif
    }

} // namespace

SettingsStore::SettingsStore(const QString& iniFile)
    : m_location(iniFile)
{
    open();
}

SettingsStore::SettingsStore(const NativeStore& store)
    : m_settings(nativeSettings(store.application))
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray folder = configFolder();
    const QByteArray application = QFile::encodeName(store.application);
    const QByteArray path = folder + '/' + application + '/' + application + ".conf";
    m_location = QFile::decodeName(path);
    if (folder.isEmpty()) {
        m_location = QStringLiteral("~/.config/%1/%1.conf").arg(store.application);
        m_refusal = QStringLiteral("the user has no home folder, so the settings are kept nowhere");
    } else if (QFile::encodeName(m_location) != path) {
        // Saved under the name as Qt would spell it, they would land in another folder.
        m_refusal = QStringLiteral("the folder's name is not valid UTF-8, so the settings are saved nowhere else");
    } else {
        open();
    }
#else
    m_isFile = false;
    m_location = m_settings->fileName();
#endif
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::open()
{
    const Current current = inspect(m_location);
    m_refusal = current.refusal;
    m_bytes = current.bytes;
    if (!current.bytes)
        return;
    m_settings = std::make_unique<QSettings>(current.target, QSettings::IniFormat);
    // All sections at once, so that a key in two of them reads as a save finds it.
    m_settings->allKeys();
    if (m_settings->status() == QSettings::AccessError) {
        m_settings.reset();
        m_refusal = QStringLiteral("\"%1\" cannot be read, so it is left as it is").arg(current.target);
    }
}

std::optional<QString> SettingsStore::stored(const QString& key) const
{
    if (const auto written = m_written.constFind(key); written != m_written.cend())
        return *written;
    if (m_settings && m_settings->contains(key))
        return settingText(m_settings->value(key));
    return std::nullopt;
}

QString SettingsStore::read(const QString& section, const QString& key) const
{
    return stored(section + u'/' + key).value_or(QString());
}

void SettingsStore::write(const QString& section, const SettingValues& values)
{
    if (!m_refusal.isEmpty())
        throw Failure(m_refusal);
    if (m_isFile) {
        writeToFile(section, values);
        return;
    }
    for (const auto& [key, value] : values)
        m_settings->setValue(section + u'/' + key, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Failure(QStringLiteral("the settings cannot be written to ") + m_location);
}

// The new file is the old one with the changed values' lines replaced, made
// beside it and then put in its place in one step, so that the file always
// holds one whole write or the one before.
void SettingsStore::writeToFile(const QString& section, const SettingValues& values)
{
    const SettingValues latest = latestValues(values);
    const Current current = inspect(m_location);
    if (!current.refusal.isEmpty())
        throw Failure(current.refusal);
    // A value as it was read keeps its line as it is, in whatever form it was
    // written. Where another window has saved since, every value is written,
    // so that the file holds one window's whole set and not a mix of two.
    SettingValues changed;
    for (const auto& [key, value] : std::as_const(latest)) {
        if (current.bytes != m_bytes || stored(section + u'/' + key) != value)
            changed.append({key, value});
    }
    if (changed.isEmpty())
        return;

    const QString folder = QFileInfo(current.target).absolutePath();
    if (!current.bytes)
        makeFolders(folder);
    const QByteArray bytes = withIniValues(current.bytes.value_or(QByteArray()), section, changed);
    if (bytes.size() > sizeLimit)
        throw Failure(QStringLiteral("the settings would make the file larger than 1 MiB; the previous one is kept"));

    QSaveFile file(current.target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(QStringLiteral("the settings file cannot be written: ") + file.errorString());
#ifdef Q_OS_UNIX
    if (current.bytes)
        keepAccess(current, file.handle());
    else
        ::fchmod(file.handle(), 0600);
#endif
    if (file.write(bytes) != bytes.size())
        throw Failure(QStringLiteral("the settings file cannot be written in full (is the disk full?); the previous "
                                     "one is kept"));
    if (!file.commit())
        throw Failure(QStringLiteral("the settings file cannot be written: %1; the previous one is kept")
                          .arg(file.errorString()));
    syncFolder(folder);
    for (const auto& [key, value] : std::as_const(changed))
        m_written.insert(section + u'/' + key, value);
    m_bytes = bytes;
}

} // namespace miv
