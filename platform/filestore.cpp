// The settings store on Unix: one INI file, reached only through folders that
// the path rule below accepts, read once through one descriptor and replaced
// in the folder that was checked, by calls relative to that folder's descriptor.

#include "failure.h"
#include "iniedit.h"
#include "settingsstore.h"

#include <QByteArrayList>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace miv {

namespace {

    // A descriptor that closes itself.
    class Fd
    {
    public:
        Fd() = default;
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        Fd(Fd&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        Fd& operator=(Fd&& other) noexcept
        {
            std::swap(m_fd, other.m_fd);
            return *this;
        }
        ~Fd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        int get() const { return m_fd; }

    private:
        int m_fd = -1;
    };

    QString shown(const QByteArray& path) { return u'«' + QFile::decodeName(path) + u'»'; }
    QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    Failure unreadable(const QByteArray& path, int error)
    {
        return Failure(QStringLiteral("Не удаётся открыть %1: %2.").arg(shown(path), systemError(error)));
    }

    // Why an entry that the user's files go through is refused: only the user's
    // own, or root's, where `shared` is false; only the user's own in a folder
    // that others may write (a sticky one, as /tmp).
    void checkOwner(const QByteArray& path, const struct stat& facts, bool shared)
    {
        if (facts.st_uid != ::geteuid() && (shared || facts.st_uid != 0))
            throw Failure(QStringLiteral("%1 принадлежит другому пользователю.").arg(shown(path)));
    }

    // Whether others may make and remove entries in the folder, which it allows
    // only where it is sticky; throws where it is not.
    bool isShared(const QByteArray& path, const struct stat& facts)
    {
        if ((facts.st_mode & (S_IWGRP | S_IWOTH)) == 0)
            return false;
        if ((facts.st_mode & S_ISVTX) == 0)
            throw Failure(QStringLiteral("В папку %1 могут писать другие пользователи.").arg(shown(path)));
        return true;
    }

    QByteArray joined(const QByteArray& folder, const QByteArray& name)
    {
        return folder.endsWith('/') ? folder + name : folder + '/' + name;
    }

    // A folder that the path rule accepted, by descriptor, under its real path.
    struct Folder
    {
        Fd fd;
        QByteArray path;
        bool shared = false;
    };

    // The folder at `path` as the kernel would find it, each folder from "/"
    // down opened by the one before it (as a path alone, which a folder that the
    // user may pass but not read allows), without following links, and checked
    // on its descriptor: so no folder can be swapped between its check and its
    // use. A link on the way is followed by hand, where the user or root owns
    // it. `missing` gets the parts that do not exist yet, which a write makes.
    Folder walk(const QByteArray& path, QByteArrayList& missing)
    {
        std::vector<Folder> chain;
        chain.push_back({Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"});
        struct stat facts = {};
        if (chain.back().fd.get() < 0 || ::fstat(chain.back().fd.get(), &facts) != 0)
            throw unreadable("/", errno);
        checkOwner("/", facts, false);
        chain.back().shared = isShared("/", facts);
        QByteArrayList parts = path.split('/');
        int links = 0;
        while (!parts.isEmpty()) {
            const QByteArray part = parts.takeFirst();
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                if (chain.size() > 1)
                    chain.pop_back();
                continue;
            }
            const Folder& top = chain.back();
            const QByteArray here = joined(top.path, part);
            if (::fstatat(top.fd.get(), part.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    throw unreadable(here, errno);
                missing = QByteArrayList{part} + parts;
                missing.removeAll(QByteArray());
                missing.removeAll(".");
                if (missing.contains(".."))
                    throw Failure(QStringLiteral("Папки %1 нет.").arg(shown(here)));
                return std::move(chain.back());
            }
            checkOwner(here, facts, top.shared);
            if (S_ISLNK(facts.st_mode)) {
                QByteArray target(PATH_MAX, Qt::Uninitialized);
                const ssize_t size = ::readlinkat(top.fd.get(), part.constData(), target.data(), size_t(target.size()));
                if (size < 0 || ++links > 40)
                    throw unreadable(here, size < 0 ? errno : ELOOP);
                target.truncate(size);
                if (target.startsWith('/'))
                    chain.resize(1);
                parts = target.split('/') + parts;
                continue;
            }
            Fd next(::openat(top.fd.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0 && errno == ENOTDIR)
                throw Failure(QStringLiteral("%1 — не папка.").arg(shown(here)));
            if (next.get() < 0 || ::fstat(next.get(), &facts) != 0)
                throw unreadable(here, errno);
            checkOwner(here, facts, top.shared);
            const bool shared = isShared(here, facts);
            chain.push_back({std::move(next), here, shared});
        }
        return std::move(chain.back());
    }

    // Reads the whole file through the one descriptor, up to the size limit. Throws Failure.
    QByteArray readAll(int fd, const QByteArray& path)
    {
        QByteArray bytes(SettingsStore::sizeLimit + 1, Qt::Uninitialized);
        qsizetype size = 0;
        while (size < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw unreadable(path, errno);
            if (got == 0)
                break;
            size += got;
        }
        if (size > SettingsStore::sizeLimit)
            throw Failure(QStringLiteral("Файл %1 больше 1 МиБ: это не файл настроек.").arg(shown(path)));
        bytes.truncate(size);
        return bytes;
    }

    // The user's own regular file of a settings file's size, as it is now, open
    // for reading; none where there is no such entry. Looked at before it is
    // opened, as opening a FIFO or a device could wait, or do something.
    std::optional<Fd> openFile(const Folder& folder, const QByteArray& name, struct stat& facts)
    {
        const QByteArray path = joined(folder.path, name);
        const auto check = [&] {
            if (!S_ISREG(facts.st_mode))
                throw Failure(QStringLiteral("%1 — не обычный файл.").arg(shown(path)));
            checkOwner(path, facts, true);
            if (facts.st_size > SettingsStore::sizeLimit)
                throw Failure(QStringLiteral("Файл %1 больше 1 МиБ: это не файл настроек.").arg(shown(path)));
        };
        if (::fstatat(folder.fd.get(), name.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return std::nullopt;
            throw unreadable(path, errno);
        }
        check();
        const struct stat looked = facts;
        Fd file(::openat(folder.fd.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0 || ::fstat(file.get(), &facts) != 0)
            throw unreadable(path, errno);
        check();
        if (facts.st_dev != looked.st_dev || facts.st_ino != looked.st_ino)
            throw Failure(QStringLiteral("Файл %1 подменили, пока Miv его читал.").arg(shown(path)));
        return file;
    }

    // Why a write failed, as the user can act on it.
    Failure writeFailure(const QByteArray& folder, int error)
    {
        switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Failure(QStringLiteral("На диске нет места для файла настроек, или кончилась квота в папке %1.")
                               .arg(shown(folder)));
        case EROFS:
            return Failure(QStringLiteral("Папка %1 на диске, доступном только для чтения.").arg(shown(folder)));
        case EACCES:
        case EPERM:
            return Failure(QStringLiteral("Нет прав на запись в папку %1.").arg(shown(folder)));
        default:
            return Failure(
                QStringLiteral("Не удаётся записать в папку %1: %2.").arg(shown(folder), systemError(error)));
        }
    }

    // The old file's group, mode, access control list and other extended
    // attributes on the new file, all taken from the old one's descriptor,
    // where the user may set them; what could not be kept is told on stderr.
    void keepAccess(int old, const struct stat& facts, int file, const QByteArray& path)
    {
        QStringList lost;
        struct stat made = {};
        if (::fstat(file, &made) == 0 && made.st_gid != facts.st_gid && ::fchown(file, uid_t(-1), facts.st_gid) != 0)
            lost << QStringLiteral("group (%1)").arg(systemError(errno));
        if (::fchmod(file, facts.st_mode & 07777) != 0)
            lost << QStringLiteral("mode (%1)").arg(systemError(errno));
        // The access control list is the extended attribute system.posix_acl_access.
        QByteArray names(qsizetype(qMax<ssize_t>(::flistxattr(old, nullptr, 0), 0)), Qt::Uninitialized);
        names.truncate(qMax<ssize_t>(::flistxattr(old, names.data(), size_t(names.size())), 0));
        for (const QByteArray& name : names.split('\0')) {
            if (name.isEmpty())
                continue;
            QByteArray value(qsizetype(qMax<ssize_t>(::fgetxattr(old, name.constData(), nullptr, 0), 0)),
                             Qt::Uninitialized);
            const ssize_t size = ::fgetxattr(old, name.constData(), value.data(), size_t(value.size()));
            if (size < 0 || ::fsetxattr(file, name.constData(), value.constData(), size_t(size), 0) != 0)
                lost << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), systemError(errno));
        }
        if (!lost.isEmpty())
            qWarning("miv: %s was saved without the old file's %s", qPrintable(shown(path)),
                     qPrintable(lost.join(QStringLiteral(", "))));
    }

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

} // namespace

struct SettingsStore::State
{
    QByteArray path; // as given, for telling the user
    QString refusal; // why the store is neither read nor written; empty when it is
    std::optional<Folder> folder; // where the file is, or the last folder of its path that is there
    QByteArrayList missing; // the folders a write makes under that one
    QByteArray name; // the file's, or a link's target's, in its folder
    QByteArray bytes; // the file as it was read, or last written

    void open();
    void write(const QString& section, const SettingValues& values);
};

void SettingsStore::State::open()
{
    const qsizetype slash = path.lastIndexOf('/');
    name = path.sliced(slash + 1);
    if (!path.startsWith('/') || name.isEmpty() || name == "." || name == "..")
        throw Failure(QStringLiteral("%1 — не путь к файлу.").arg(shown(path)));
    folder = walk(path.first(slash + 1), missing);
    if (!missing.isEmpty())
        return;
    struct stat facts = {};
    if (::fstatat(folder->fd.get(), name.constData(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(facts.st_mode)) {
        // A link to the file, as a dotfiles set-up has, stays a link: its target
        // is read and replaced, in its own folder, where that passes the rule too.
        const QByteArray link = joined(folder->path, name);
        checkOwner(link, facts, true);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlinkat(folder->fd.get(), name.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            throw unreadable(link, errno);
        target.truncate(size);
        if (!target.startsWith('/'))
            target = joined(folder->path, target);
        const qsizetype cut = target.lastIndexOf('/');
        name = target.sliced(cut + 1);
        if (name.isEmpty() || name == "." || name == "..")
            throw Failure(QStringLiteral("Ссылка %1 ведёт не к файлу.").arg(shown(link)));
        folder = walk(target.first(cut + 1), missing);
        if (!missing.isEmpty())
            return; // the first write makes the target's folders, and the target
    }
    if (const std::optional<Fd> file = openFile(*folder, name, facts))
        bytes = readAll(file->get(), joined(folder->path, name));
}

// The new file is made in the checked folder, holds the file as it is now with
// these values' lines replaced, and takes the old one's place in one step.
void SettingsStore::State::write(const QString& section, const SettingValues& values)
{
    // Past a file-size limit a write then fails as on a full disk, instead of the signal ending Miv.
    std::signal(SIGXFSZ, SIG_IGN);
    struct stat facts = {};
    while (!missing.isEmpty()) {
        const QByteArray part = missing.takeFirst();
        const QByteArray here = joined(folder->path, part);
        if (::mkdirat(folder->fd.get(), part.constData(), 0700) != 0 && errno != EEXIST)
            throw writeFailure(folder->path, errno);
        Fd next(::openat(folder->fd.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 || ::fstat(next.get(), &facts) != 0)
            throw unreadable(here, errno);
        checkOwner(here, facts, folder->shared);
        const bool shared = isShared(here, facts);
        folder = Folder{std::move(next), here, shared};
    }
    const int at = folder->fd.get();
    const QByteArray target = joined(folder->path, name);
    const std::optional<Fd> old = openFile(*folder, name, facts);
    const QByteArray now = old ? readAll(old->get(), target) : QByteArray();
    const QByteArray written = withIniValues(now, section, values);
    if (written.size() > SettingsStore::sizeLimit)
        throw Failure(QStringLiteral("Настройки не умещаются в 1 МиБ; прежний файл %1 сохранён.").arg(shown(target)));

    // Unnamed until it is whole where the file system can, so that a kill leaves nothing behind.
    Fd file(::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    QByteArray draft;
    const auto fail = [&](int error) {
        if (!draft.isEmpty())
            ::unlinkat(at, draft.constData(), 0);
        return writeFailure(folder->path, error);
    };
    const auto newDraft = [&] {
        draft = name + '.' + QByteArray::number(QRandomGenerator::global()->bounded(1000000)).rightJustified(6, '0');
    };
    for (int tries = 0; file.get() < 0 && errno != ENOSPC && errno != EDQUOT && tries < 100; ++tries) {
        newDraft();
        file = Fd(::openat(at, draft.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0 && errno != EEXIST)
            break;
    }
    if (file.get() < 0) {
        const int error = errno;
        draft.clear();
        throw fail(error);
    }
    if (old)
        keepAccess(old->get(), facts, file.get(), target);
    for (qsizetype done = 0; done < written.size();) {
        const ssize_t put = ::write(file.get(), written.constData() + done, size_t(written.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw fail(put < 0 ? errno : ENOSPC);
        done += put;
    }
    if (::fsync(file.get()) != 0)
        throw fail(errno);
    // An unnamed file is named beside the old one for the moment before it takes its place.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    for (int tries = 0; draft.isEmpty() && tries < 100; ++tries) {
        newDraft();
        if (::linkat(AT_FDCWD, self.constData(), at, draft.constData(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            draft.clear();
            if (error != EEXIST)
                throw fail(error);
        }
    }
    if (::renameat(at, draft.constData(), at, name.constData()) != 0)
        throw fail(errno);
    // The new name is on the disk once its folder is.
    if (const Fd synced(::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); synced.get() >= 0)
        ::fsync(synced.get());
    bytes = written;
}

SettingsStore::SettingsStore(const QString& location)
    : m_state(std::make_unique<State>())
{
    m_state->path = QFile::encodeName(location);
    try {
        m_state->open();
    } catch (const Failure& failure) {
        m_state->refusal = failure.reason();
    }
}

SettingsStore::SettingsStore(const NativeStore& store)
    : m_state(std::make_unique<State>())
{
    const QByteArray folder = configFolder();
    const QByteArray application = QFile::encodeName(store.application);
    m_state->path = folder + '/' + application + '/' + application + ".conf";
    if (folder.isEmpty()) {
        m_state->path = "~/.config/" + application + '/' + application + ".conf";
        m_state->refusal = QStringLiteral("У пользователя нет домашней папки, и настройкам негде храниться.");
    } else if (QFile::encodeName(QFile::decodeName(m_state->path)) != m_state->path) {
        // Saved under the name as Qt would spell it, they would land in another folder.
        m_state->refusal = QStringLiteral("Имя папки %1 не в кодировке UTF-8; настройки не сохраняются в другую.")
                               .arg(shown(folder));
    } else {
        try {
            m_state->open();
        } catch (const Failure& failure) {
            m_state->refusal = failure.reason();
        }
    }
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::place() const { return QStringLiteral("Файл настроек: ") + QFile::decodeName(m_state->path); }

QString SettingsStore::read(const QString& section, const QString& key) const
{
    return iniText(m_state->bytes, section, key).value_or(QString());
}

void SettingsStore::write(const QString& section, const SettingValues& values)
{
    if (!m_state->refusal.isEmpty())
        throw Failure(m_state->refusal);
    if (!values.isEmpty())
        m_state->write(section, values);
}

} // namespace miv
