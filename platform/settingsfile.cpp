#include "settingsfile.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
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

    // What a draft's name adds to its file's: a mark nobody gives a file of their
    // own, so that a draft that a killed save left can be told from a backup.
    const QString draftMark = QStringLiteral(".miv-save-");

    // A new empty file beside `target`, under a name that no QSettings has read yet.
    std::optional<QString> newFileBeside(const QString& target)
    {
        QTemporaryFile file(target + draftMark + QStringLiteral("XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            return std::nullopt;
        return file.fileName();
    }

    // Saves into one folder take turns, so that a save that finds a draft knows
    // it was left by one that was killed. The kernel lets go of the lock when
    // its process ends, however it ends, and it leaves no file behind.
    class FolderLock final
    {
    public:
        explicit FolderLock(const QString& folder)
        {
#ifdef Q_OS_UNIX
            m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_fd >= 0)
                ::flock(m_fd, LOCK_EX);
#else
            Q_UNUSED(folder)
#endif
        }
        ~FolderLock()
        {
#ifdef Q_OS_UNIX
            if (m_fd >= 0)
                ::close(m_fd);
#endif
        }
        Q_DISABLE_COPY_MOVE(FolderLock)

        // The new file's name in the folder is on the disk too once the folder is.
        // At worst the rename is not yet durable; the file is whole either way.
        void flush() const
        {
#ifdef Q_OS_UNIX
            if (m_fd >= 0)
                ::fsync(m_fd);
#endif
        }

    private:
        int m_fd = -1;
    };

    // Six letters or digits, as QTemporaryFile puts for XXXXXX.
    bool isRandomPart(QStringView part)
    {
        return part.size() == 6
            && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    }

    // What a scratch folder's name starts with.
    const QString scratchMark = QStringLiteral("miv-save-");

    bool isMemoryFolder(const QString& folder)
    {
#ifdef Q_OS_LINUX
        struct statfs facts = {};
        return !folder.isEmpty() && ::statfs(QFile::encodeName(folder).constData(), &facts) == 0
            && (facts.f_type == TMPFS_MAGIC || facts.f_type == RAMFS_MAGIC);
#else
        Q_UNUSED(folder)
        return false;
#endif
    }

    // A folder of this process's own on a memory file system, where QSettings
    // writes and flushes its files for free; the file beside the user's is then
    // written and flushed once. Others' saves leave it alone while its lock is
    // held; it is removed when the save ends, and by a later save when a killed
    // one left it.
    class ScratchFolder final
    {
    public:
        explicit ScratchFolder(const QString& parent)
        {
#ifdef Q_OS_UNIX
            // A save that clears abandoned folders may take ours in the moment
            // before it is locked: then it is gone from its place, and we try anew.
            for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
                QByteArray name = QFile::encodeName(parent + u'/' + scratchMark) + "XXXXXX";
                if (!::mkdtemp(name.data()))
                    return;
                const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat opened = {}, named = {};
                if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0
                    && ::stat(name.constData(), &named) == 0 && opened.st_ino == named.st_ino
                    && opened.st_dev == named.st_dev) {
                    m_fd = fd;
                    m_path = QFile::decodeName(name);
                } else if (fd >= 0) {
                    ::close(fd);
                }
            }
#else
            Q_UNUSED(parent)
#endif
        }
        ~ScratchFolder()
        {
#ifdef Q_OS_UNIX
            if (m_fd >= 0) {
                QDir(m_path).removeRecursively();
                ::close(m_fd);
            }
#endif
        }
        Q_DISABLE_COPY_MOVE(ScratchFolder)

        bool isValid() const { return m_fd >= 0; }
        QString path() const { return m_path; }

        // The folders that killed saves of this user left in `parent`.
        static void removeAbandoned(const QString& parent)
        {
#ifdef Q_OS_UNIX
            const QDir folder(parent);
            for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                const QString name = entry.fileName();
                if (!name.startsWith(scratchMark) || !isRandomPart(QStringView(name).mid(scratchMark.size()))
                    || entry.ownerId() != ::geteuid() || entry.isSymLink())
                    continue;
                const int fd = ::open(QFile::encodeName(entry.filePath()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0)
                    continue;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                    QDir(entry.filePath()).removeRecursively();
                ::close(fd);
            }
#else
            Q_UNUSED(parent)
#endif
        }

    private:
        int m_fd = -1;
        QString m_path;
    };

    // Whether `name` is one that a save gives its drafts beside `file`: the
    // file's name, the draft mark and six random letters or digits; perhaps six
    // more (the file QSaveFile writes the draft through); perhaps then ".lock"
    // (QSettings' lock while it writes one) and any number of ".rmlock"
    // (QLockFile's, while it removes a stale lock).
    bool isDraftOf(const QString& name, const QString& file)
    {
        const QString prefix = file + draftMark;
        if (!name.startsWith(prefix))
            return false;
        const QList<QStringView> parts = QStringView(name).mid(prefix.size()).split(u'.');
        qsizetype i = 0;
        if (!isRandomPart(parts[i++]))
            return false;
        if (i < parts.size() && isRandomPart(parts[i]))
            ++i;
        if (i < parts.size() && parts[i] == u"lock") {
            ++i;
            while (i < parts.size() && parts[i] == u"rmlock")
                ++i;
        }
        return i == parts.size();
    }

    // What killed saves left beside `target`. Only the names of drafts are touched.
    void removeAbandonedDrafts(const QString& target)
    {
        const QFileInfo file(target);
        const QDir folder = file.absoluteDir();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (isDraftOf(name, file.fileName()))
                QFile::remove(folder.filePath(name));
        }
    }

    // All of `bytes` into the empty file at `path`, on the disk when it returns true.
    bool writeDurably(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            return false;
#ifdef Q_OS_UNIX
        return ::fdatasync(file.handle()) == 0;
#else
        return true;
#endif
    }

    // Where drafts go unless told otherwise: the user's runtime folder or the
    // shared memory one, where either is a memory file system.
    QString memoryFolder()
    {
        for (const QString& folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
            if (isMemoryFolder(folder))
                return folder;
        }
        return QString();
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

SettingsFile::SettingsFile(const QString& iniFile)
    : m_store(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
    , m_isFile(true)
    , m_scratchParent(memoryFolder())
{
    open();
}

SettingsFile::SettingsFile(const NativeStore& store)
    : m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, store.application,
                                          store.application))
    , m_isFile(nativeStoreIsFile)
    , m_scratchParent(memoryFolder())
{
    // The user's own store alone: a key it lacks is missing, not taken from the
    // organisation's file or a system-wide one that someone else put there.
    m_store->setFallbacksEnabled(false);
    open();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::open()
{
    m_location = m_store->fileName();
    // Reading every section now makes QSettings tell at once what it cannot read.
    m_store->allKeys();
    m_unreadable = m_store->status() == QSettings::AccessError;
}

QString SettingsFile::read(const QString& key) const { return settingText(m_store->value(key)); }

void SettingsFile::write(const Values& values)
{
    // Writing would replace a file that may hold the user's settings with the nothing that could be read of it.
    if (m_unreadable)
        throw Failure(QStringLiteral("the settings file cannot be read, so it is left as it is"));
    if (m_isFile) {
        writeToFile(values);
        return;
    }
    for (const auto& [key, value] : values)
        m_store->setValue(key, value);
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        throw Failure(QStringLiteral("the settings cannot be written to ") + m_location);
}

// QSettings writes through a temporary file, but it commits one that a short
// write (a full disk, a size limit) cut off and reports success; and after a
// format error from reading it reports no failed write at all. So the new file
// is made as a draft, read back under another name (QSettings answers from its
// cache for a file it has written) and only if it holds what was meant does it
// take the old one's place. QSettings flushes the draft and its lock file to
// the disk as it writes them; where a memory file system is at hand the draft
// is made there and its bytes are then written beside the old file with one flush.
void SettingsFile::writeToFile(const Values& values)
{
    // A link to the file, as some keep their settings under version control, stays a link.
    const QFileInfo location(m_location);
    const QString target = !location.isSymLink() ? m_location
        : location.exists()                      ? location.canonicalFilePath()
                                                 : location.symLinkTarget();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw cannotWrite(target);
    // Taken before the old file is read, so that a save beside ours cannot
    // slip its file in between and then be undone by ours.
    const FolderLock folderLock(QFileInfo(target).absolutePath());
    const std::optional<QByteArray> before = fileBytes(target);
    if (!before && QFileInfo::exists(target))
        throw Failure(QStringLiteral("the settings file cannot be read, so it is left as it is"));

    std::optional<ScratchFolder> scratch;
    if (!m_scratchParent.isEmpty())
        scratch.emplace(m_scratchParent);
    if (scratch && !scratch->isValid())
        scratch.reset();
    const QString draftName = scratch ? scratch->path() + u'/' + QFileInfo(target).fileName() : target;

    QStringList made;
    const auto removeMade = qScopeGuard([&made] {
        for (const QString& file : std::as_const(made))
            QFile::remove(file);
    });
    const auto cutShort = [] {
        return Failure(QStringLiteral("the settings file cannot be written in full (is the disk full?); the previous "
                                      "one is kept"));
    };
    const std::optional<QString> draft = newFileBeside(draftName);
    if (!draft)
        throw cannotWrite(target);
    made << *draft;
    if (before) {
        QFile copy(*draft);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(*before) != before->size() || !copy.flush())
            throw cutShort();
    }
    Texts meant;
    {
        QSettings settings(*draft, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            settings.setValue(key, value);
        meant = texts(settings);
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            throw cannotWrite(target);
    }
    std::optional<QString> checked = newFileBeside(draftName);
    if (!checked)
        throw cannotWrite(target);
    made << *checked;
    if (!replaceFile(*draft, *checked))
        throw cannotWrite(target);
    auto written = std::make_unique<QSettings>(*checked, QSettings::IniFormat);
    // Every line that QSettings writes ends with a line end; a cut one seldom does.
    const QByteArray bytes = fileBytes(*checked).value_or(QByteArray());
    if ((!bytes.isEmpty() && !bytes.endsWith('\n')) || !holds(*written, meant))
        throw cutShort();
    if (scratch) {
        checked = newFileBeside(target);
        if (!checked)
            throw cannotWrite(target);
        made << *checked;
        if (!writeDurably(*checked, bytes))
            throw cutShort();
    }
    if (before) {
        // The owner's, group's and others' bits alone: the user's bits say what
        // this process may do, and root may write any file, read-only or not.
        constexpr QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther;
        QFile::setPermissions(*checked, QFileInfo(target).permissions() & modeBits);
    }
    if (!replaceFile(*checked, target))
        throw cannotWrite(target);
    folderLock.flush();
    // It holds what the file now holds, read back.
    m_store = std::move(written);
    removeAbandonedDrafts(target);
    if (scratch)
        ScratchFolder::removeAbandoned(m_scratchParent);
}

} // namespace miv
