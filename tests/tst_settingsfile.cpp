// The settings file store on its own, without a window: each case starts from
// a fresh temporary folder with the store at Miv/Miv.conf in it. The whole
// class runs twice: with the drafts in a scratch folder of their own, as where
// a memory file system is at hand, and with the drafts beside the file.

#include "failure.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace miv;
using namespace Qt::StringLiterals;

using Values = SettingsFile::Values;
using Reads = QMap<QString, QString>;

// What stands where the store goes before it is written.
enum class Before {
    NoFolder,
    NoFile,
    File,
};
Q_DECLARE_METATYPE(Before)

enum class Drafts {
    InScratchFolder,
    BesideTheFile,
};

class tst_SettingsFile : public QObject
{
    Q_OBJECT

public:
    explicit tst_SettingsFile(Drafts drafts)
        : m_drafts(drafts)
    {
    }

private slots:
    void init();
    void readsWhatTheFileHolds_data();
    void readsWhatTheFileHolds();
    void writeLandsWhole_data();
    void writeLandsWhole();
    void fileIsReplacedNotRewritten_data();
    void fileIsReplacedNotRewritten();
    void replaceKeepsPermissions_data();
    void replaceKeepsPermissions();
    void linkedFileStaysALink_data();
    void linkedFileStaysALink();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void unwritableFolder_data();
    void unwritableFolder();
    void cutFileKeepsThePreviousOne_data();
    void cutFileKeepsThePreviousOne();
    void nativeStoreIsTheXdgFile();
    void nativeStoreHasNoFallbacks();
    void saveRemovesAbandonedDrafts_data();
    void saveRemovesAbandonedDrafts();
    void saveRemovesAbandonedScratchFolders_data();
    void saveRemovesAbandonedScratchFolders();
    void draftsGoToMemory_data();
    void draftsGoToMemory();

private:
    // Tells the store where this run makes its drafts.
    void place(SettingsFile& settings) const;
    // What the scratch folder holds once no write is under way: nothing.
    QStringList scratchLeft() const { return folderEntries(m_scratch); }
    QByteArray stored(const QString& path) const;
    void store(const QString& path, const QByteArray& bytes);
    // What the folder of the store holds, hidden files too.
    QStringList folderEntries(const QString& folder) const;
    // The store read afresh from the disk: QSettings answers from its cache
    // for a file name that it has read, so this reads a copy under a new name.
    Reads reread(const Reads& keys);
    // Writes with files limited to `limit` bytes, as a full disk would cut them; the failure's reason, if any.
    std::optional<QString> writeLimited(SettingsFile& settings, const Values& values, qint64 limit);

    const Drafts m_drafts;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_scratchFolder;
    QString m_scratch;
    int m_copies = 0;
};

void tst_SettingsFile::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(m_folder->filePath(u"Miv"_s)));
    m_path = m_folder->filePath(u"Miv/Miv.conf"_s);
    m_scratchFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratchFolder->isValid());
    m_scratch = m_scratchFolder->path();
}

void tst_SettingsFile::place(SettingsFile& settings) const
{
    settings.setScratchParent(m_drafts == Drafts::InScratchFolder ? m_scratch : QString());
}

QByteArray tst_SettingsFile::stored(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void tst_SettingsFile::store(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList tst_SettingsFile::folderEntries(const QString& folder) const
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

Reads tst_SettingsFile::reread(const Reads& keys)
{
    const QString copy = m_folder->filePath(QStringLiteral("copy-%1.conf").arg(++m_copies));
    if (!QFile::copy(m_path, copy))
        return {{u"(no copy)"_s, m_path}};
    const SettingsFile again(copy);
    Reads read;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        read.insert(it.key(), again.read(it.key()));
    return read;
}

void tst_SettingsFile::readsWhatTheFileHolds_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("a plain value") << true << QByteArray("[Startup]\nKurs=30\n") << u"Startup/Kurs"_s << u"30"_s;
    // The INI reader splits what someone typed unquoted at the commas.
    QTest::newRow("an unquoted comma, joined again")
        << true << QByteArray("[Startup]\nKurs=25,5\nBeep=2\n") << u"Startup/Kurs"_s << u"25,5"_s;
    QTest::newRow("an unquoted list of three, joined again")
        << true << QByteArray("[Startup]\nBPath=/opt/a,b,c\n") << u"Startup/BPath"_s << u"/opt/a,b,c"_s;
    QTest::newRow("a quoted comma") << true << QByteArray("[Other]\nnote=\"keep, me\"\n") << u"Other/note"_s
                                    << u"keep, me"_s;
    QTest::newRow("Cyrillic in UTF-8") << true << QByteArray("[Startup]\nBPath=/opt/Мой браузер\n")
                                       << u"Startup/BPath"_s << u"/opt/Мой браузер"_s;
    QTest::newRow("byte order mark, Windows line ends, Cyrillic")
        << true << QByteArray("\xEF\xBB\xBF[Startup]\r\nKurs=31\r\nBrowser=2\r\nBPath=Путь\r\n") << u"Startup/BPath"_s
        << u"Путь"_s;
    QTest::newRow("a key twice: the later one counts")
        << true << QByteArray("[Startup]\nKurs=1\nKurs=2\n[Startup]\nBrowser=1\n[General]\nKurs=3\n")
        << u"Startup/Kurs"_s << u"2"_s;
    QTest::newRow("the general section is the top level")
        << true << QByteArray("[Startup]\nKurs=1\n[General]\nKurs=3\n") << u"Kurs"_s << u"3"_s;
    QTest::newRow("a section header not closed")
        << true << QByteArray("[Startup\nKurs=30\n") << u"Startup/Kurs"_s << u"30"_s;
    QTest::newRow("a value of another type, as its text")
        << true << QByteArray("[Startup]\nBrowser=@ByteArray(2)\nBPath=@String(x)\n") << u"Startup/Browser"_s << u"2"_s;
    QTest::newRow("a missing key") << true << QByteArray("[Startup]\nKurs=30\n") << u"Startup/Beep"_s << QString();
    QTest::newRow("an empty file") << true << QByteArray() << u"Startup/Kurs"_s << QString();
    QTest::newRow("no file") << false << QByteArray() << u"Startup/Kurs"_s << QString();
}

void tst_SettingsFile::readsWhatTheFileHolds()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);

    if (present)
        store(m_path, file);
    const SettingsFile settings(m_path);
    QCOMPARE(settings.read(key), value);
    QCOMPARE(settings.location(), m_path);
    // Reading leaves the file as it is, and makes none where there was none.
    QCOMPARE(QFileInfo::exists(m_path), present);
    if (present)
        QCOMPARE(stored(m_path), file);
}

void tst_SettingsFile::writeLandsWhole_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Reads>("reads"); // what the store holds afterwards
    QTest::addColumn<QByteArray>("line"); // a line that the file holds afterwards

    QTest::newRow("one key, no file yet") << Before::NoFile << QByteArray() << Values{{u"Startup/Kurs"_s, u"31"_s}}
                                          << Reads{{u"Startup/Kurs"_s, u"31"_s}} << QByteArray("\nKurs=31\n");
    QTest::newRow("no file and no folder yet")
        << Before::NoFolder << QByteArray() << Values{{u"Startup/Beep"_s, u"0"_s}} << Reads{{u"Startup/Beep"_s, u"0"_s}}
        << QByteArray("[Startup]\n");
    QTest::newRow("one key among what others wrote")
        << Before::File << QByteArray("[Other]\nnote=\"keep, me\"\n[Startup]\nKurs=30\nExtra=1\n")
        << Values{{u"Startup/Kurs"_s, u"31"_s}}
        << Reads{{u"Other/note"_s, u"keep, me"_s}, {u"Startup/Extra"_s, u"1"_s}, {u"Startup/Kurs"_s, u"31"_s}}
        << QByteArray("\nKurs=31\n");
    QTest::newRow("four keys in one write") << Before::File << QByteArray("[Startup]\nKurs=30\n")
                                            << Values{{u"Startup/Kurs"_s, u"27"_s},
                                                      {u"Startup/Beep"_s, u"1"_s},
                                                      {u"Startup/Browser"_s, u"2"_s},
                                                      {u"Startup/BPath"_s, u"/opt/browser"_s}}
                                            << Reads{{u"Startup/Kurs"_s, u"27"_s},
                                                     {u"Startup/Beep"_s, u"1"_s},
                                                     {u"Startup/Browser"_s, u"2"_s},
                                                     {u"Startup/BPath"_s, u"/opt/browser"_s}}
                                            << QByteArray("\nBPath=/opt/browser\n");
    QTest::newRow("a key twice in one write: the later one counts")
        << Before::NoFile << QByteArray() << Values{{u"Startup/Kurs"_s, u"1"_s}, {u"Startup/Kurs"_s, u"2"_s}}
        << Reads{{u"Startup/Kurs"_s, u"2"_s}} << QByteArray("\nKurs=2\n");
    QTest::newRow("keys of two sections")
        << Before::File << QByteArray("[Startup]\nKurs=30\n")
        << Values{{u"Startup/Kurs"_s, u"31"_s}, {u"Other/note"_s, u"x"_s}}
        << Reads{{u"Startup/Kurs"_s, u"31"_s}, {u"Other/note"_s, u"x"_s}} << QByteArray("[Other]\nnote=x\n");
    QTest::newRow("a comma rate, quoted and read back whole")
        << Before::NoFile << QByteArray() << Values{{u"Startup/Kurs"_s, u"25,5"_s}}
        << Reads{{u"Startup/Kurs"_s, u"25,5"_s}} << QByteArray("\nKurs=\"25,5\"\n");
    QTest::newRow("Cyrillic in UTF-8") << Before::NoFile << QByteArray()
                                       << Values{{u"Startup/BPath"_s, u"C:\\Программы\\Мой браузер.exe"_s}}
                                       << Reads{{u"Startup/BPath"_s, u"C:\\Программы\\Мой браузер.exe"_s}}
                                       << QByteArray("\nBPath=C:\\\\Программы\\\\Мой браузер.exe\n");
    // Keys with an empty part come back under other names; the check must not take them for a cut file.
    QTest::newRow("an empty key under an empty section")
        << Before::File << QByteArray("=\n[\n=r") << Values{{u"Startup/Kurs"_s, u"27"_s}}
        << Reads{{u"Startup/Kurs"_s, u"27"_s}} << QByteArray("[Startup]\nKurs=27\n");
    QTest::newRow("an empty key before a section")
        << Before::File << QByteArray("=x\n[Startup]\nKurs=30\n") << Values{{u"Startup/Beep"_s, u"0"_s}}
        << Reads{{u"Startup/Kurs"_s, u"30"_s}, {u"Startup/Beep"_s, u"0"_s}} << QByteArray("\nBeep=0\n");
    // Regression: after QSettings met a format error in reading, every write reported a failure.
    QTest::newRow("a section header not closed")
        << Before::File << QByteArray("[Startup\nKurs=30\n") << Values{{u"Startup/Beep"_s, u"1"_s}}
        << Reads{{u"Startup/Kurs"_s, u"30"_s}, {u"Startup/Beep"_s, u"1"_s}} << QByteArray("\nBeep=1\n");
    QTest::newRow("a line that is no setting")
        << Before::File << QByteArray("[Startup]\nthis line is not a setting\nKurs=30\n")
        << Values{{u"Startup/Beep"_s, u"0"_s}} << Reads{{u"Startup/Kurs"_s, u"30"_s}, {u"Startup/Beep"_s, u"0"_s}}
        << QByteArray("\nBeep=0\n");
    QTest::newRow("values of other types that someone left")
        << Before::File
        << QByteArray("[Startup]\nKurs=@Variant(\\0\\0\\0\\x87\\x41\\xcc\\0\\0)\nBrowser=@ByteArray(2)\n")
        << Values{{u"Startup/Kurs"_s, u"27"_s}} << Reads{{u"Startup/Kurs"_s, u"27"_s}, {u"Startup/Browser"_s, u"2"_s}}
        << QByteArray("\nKurs=27\n");
    QTest::newRow("a file without a line end at its end")
        << Before::File << QByteArray("[Startup]\nKurs=30") << Values{{u"Startup/Beep"_s, u"0"_s}}
        << Reads{{u"Startup/Kurs"_s, u"30"_s}, {u"Startup/Beep"_s, u"0"_s}} << QByteArray("\nBeep=0\n");
}

void tst_SettingsFile::writeLandsWhole()
{
    QFETCH(Before, before);
    QFETCH(QByteArray, file);
    QFETCH(Values, values);
    QFETCH(Reads, reads);
    QFETCH(QByteArray, line);

    if (before == Before::NoFolder)
        QVERIFY(QDir(m_folder->filePath(u"Miv"_s)).removeRecursively());
    if (before == Before::File)
        store(m_path, file);
    SettingsFile settings(m_path);
    place(settings);
    settings.write(values);

    const QByteArray bytes = stored(m_path);
    QVERIFY2(bytes.contains(line), bytes.constData());
    // Every line that it writes ends with a line end.
    QVERIFY(bytes.endsWith('\n'));
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    // The same store answers with what it wrote, and so does the file read afresh.
    Reads read;
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        read.insert(it.key(), settings.read(it.key()));
    QCOMPARE(read, reads);
    QCOMPARE(reread(reads), reads);
    // The drafts are gone.
    QCOMPARE(folderEntries(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
    QCOMPARE(scratchLeft(), QStringList());
}

void tst_SettingsFile::fileIsReplacedNotRewritten_data()
{
    QTest::addColumn<bool>("together");

    QTest::newRow("one key at a time") << false;
    QTest::newRow("all keys in one write") << true;
}

// The new file takes the old one's place in one step, so a crash or a kill in
// the middle of a save leaves the old file or the new one, never a mix: the
// old file, still open, reads whole after the save.
void tst_SettingsFile::fileIsReplacedNotRewritten()
{
    QFETCH(bool, together);

    const QByteArray old
        = "[Startup]\nBPath=C:\\\\Program Files\\\\Netscape\\\\netscape.exe\nBeep=1\nBrowser=1\nKurs=25\n";
    store(m_path, old);
    QFile oldFile(m_path);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));

    const Values values{
        {u"Startup/Kurs"_s, u"31"_s}, {u"Startup/Browser"_s, u"2"_s}, {u"Startup/BPath"_s, QString(5000, u'y')}};
    SettingsFile settings(m_path);
    place(settings);
    if (together) {
        settings.write(values);
    } else {
        for (const auto& value : values)
            settings.write({value});
    }

    QCOMPARE(oldFile.readAll(), old);
    QVERIFY(stored(m_path).contains("Kurs=31\n"));
    QVERIFY(stored(m_path).contains("\nBPath=" + QByteArray(5000, 'y') + '\n'));
    QCOMPARE(folderEntries(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
}

void tst_SettingsFile::replaceKeepsPermissions_data()
{
    QTest::addColumn<int>("mode"); // as chmod takes it

    QTest::newRow("readable by all") << 0644;
    QTest::newRow("readable by the group") << 0640;
    QTest::newRow("readable by others, not the group") << 0604;
    QTest::newRow("the owner's alone") << 0600;
    // Only the folder decides whether a file can be replaced.
    QTest::newRow("read-only") << 0444;
}

void tst_SettingsFile::replaceKeepsPermissions()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);

    // Regression: QFileInfo gives root the user's write bit on any file, and the
    // copy took it over, so root's save made a read-only file writable.
    store(m_path, "[Startup]\nKurs=30\n");
    // QFile's permission bits are chmod's octal digits, each in a hex digit of its own. The
    // user's bits, which QFileInfo asks the system about, are left out.
    const auto permissions = [](int octal) {
        return QFile::Permissions::fromInt(((octal & 0700) << 6) | ((octal & 0070) << 1) | (octal & 0007));
    };
    QVERIFY(QFile::setPermissions(m_path, permissions(mode)));

    SettingsFile settings(m_path);
    place(settings);
    settings.write({{u"Startup/Kurs"_s, u"31"_s}});

    QVERIFY(stored(m_path).contains("Kurs=31\n"));
    const QFile::Permissions all = permissions(0777);
    QCOMPARE(QFileInfo(m_path).permissions() & all, permissions(mode));
#else
    QSKIP("needs Unix permissions");
#endif
}

void tst_SettingsFile::linkedFileStaysALink_data()
{
    QTest::addColumn<QString>("linkTo"); // what the link names, as it names it
    QTest::addColumn<QString>("kept"); // the file it leads to, under the temporary folder
    QTest::addColumn<bool>("present");

    QTest::newRow("a link to a file") << u"%1/dotfiles/Miv.conf"_s << u"dotfiles/Miv.conf"_s << true;
    QTest::newRow("a relative link") << u"../dotfiles/Miv.conf"_s << u"dotfiles/Miv.conf"_s << true;
    QTest::newRow("a link to a file not made yet, in a folder not made yet")
        << u"%1/dotfiles/new/Miv.conf"_s << u"dotfiles/new/Miv.conf"_s << false;
}

void tst_SettingsFile::linkedFileStaysALink()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, linkTo);
    QFETCH(QString, kept);
    QFETCH(bool, present);

    const QString keptPath = m_folder->filePath(kept);
    if (present) {
        QVERIFY(QDir().mkpath(QFileInfo(keptPath).absolutePath()));
        store(keptPath, "[Startup]\nKurs=30\n");
    }
    const QByteArray link = QFile::encodeName(linkTo.contains(u"%1"_s) ? linkTo.arg(m_folder->path()) : linkTo);
    QCOMPARE(::symlink(link.constData(), QFile::encodeName(m_path).constData()), 0);

    SettingsFile settings(m_path);
    place(settings);
    QCOMPARE(settings.read(u"Startup/Kurs"_s), present ? u"30"_s : QString());
    settings.write({{u"Startup/Kurs"_s, u"31"_s}});

    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(QFile::symLinkTarget(m_path), QFileInfo(keptPath).absoluteFilePath());
    QVERIFY(stored(keptPath).contains("Kurs=31\n"));
    QCOMPARE(folderEntries(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
    QCOMPARE(folderEntries(QFileInfo(keptPath).absolutePath()), QStringList{u"Miv.conf"_s});
#else
    QSKIP("needs symbolic links");
#endif
}

enum class Unreadable {
    Folder,
    NoReadPermission,
};
Q_DECLARE_METATYPE(Unreadable)

void tst_SettingsFile::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<Unreadable>("what");
    QTest::addColumn<bool>("afterLoading"); // whether it was readable when the store was made

    // A folder where the file should be cannot be read, not even by root.
    QTest::newRow("a folder where the file should be") << Unreadable::Folder << false;
    QTest::newRow("the file replaced by a folder after loading") << Unreadable::Folder << true;
    QTest::newRow("a file without read permission") << Unreadable::NoReadPermission << false;
    QTest::newRow("read permission taken after loading") << Unreadable::NoReadPermission << true;
}

void tst_SettingsFile::unreadableFileIsLeftAlone()
{
    QFETCH(Unreadable, what);
    QFETCH(bool, afterLoading);

#ifdef Q_OS_UNIX
    if (what == Unreadable::NoReadPermission && ::geteuid() == 0)
        QSKIP("root reads any file");
#endif
    const QByteArray old = "[Startup]\nKurs=30\n";
    const QString inside = m_path + u"/keep"_s;
    const auto makeUnreadable = [&] {
        if (what == Unreadable::Folder) {
            QVERIFY(!QFile::exists(m_path) || QFile::remove(m_path));
            QVERIFY(QDir().mkpath(m_path));
            store(inside, old);
        } else {
            if (!QFile::exists(m_path))
                store(m_path, old);
            QVERIFY(QFile::setPermissions(m_path, QFile::WriteOwner));
        }
    };
    const auto restore = qScopeGuard([this] { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner); });

    std::unique_ptr<SettingsFile> settings;
    if (afterLoading) {
        store(m_path, old);
        settings = std::make_unique<SettingsFile>(m_path);
        makeUnreadable();
    } else {
        makeUnreadable();
        settings = std::make_unique<SettingsFile>(m_path);
    }
    QCOMPARE(settings->read(u"Startup/Kurs"_s), afterLoading ? u"30"_s : QString());
    try {
        settings->write({{u"Startup/Kurs"_s, u"31"_s}});
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(u"cannot be read"_s), qPrintable(failure.reason()));
    }

    QCOMPARE(folderEntries(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
    if (what == Unreadable::Folder) {
        QVERIFY(QFileInfo(m_path).isDir());
        QCOMPARE(folderEntries(m_path), QStringList{u"keep"_s});
        QCOMPARE(stored(inside), old);
    } else {
        QCOMPARE(QFileInfo(m_path).permissions() & (QFile::ReadOwner | QFile::WriteOwner), QFile::WriteOwner);
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(stored(m_path), old);
    }
}

void tst_SettingsFile::unwritableFolder_data()
{
    QTest::addColumn<QString>("blocker"); // a file where a folder should be
    QTest::addColumn<QString>("file"); // the store, under the temporary folder

    // Root may write anywhere, but not into a folder that is a file.
    QTest::newRow("the store's folder is a file") << u"Miv"_s << u"Miv/Miv.conf"_s;
    QTest::newRow("a file further up") << u"Miv"_s << u"Miv/config/Miv/Miv.conf"_s;
}

void tst_SettingsFile::unwritableFolder()
{
    QFETCH(QString, blocker);
    QFETCH(QString, file);

    const QString blockerPath = m_folder->filePath(blocker);
    QVERIFY(QDir(blockerPath).removeRecursively());
    store(blockerPath, "keep");
    const QString path = m_folder->filePath(file);

    SettingsFile settings(path);
    place(settings);
    QCOMPARE(settings.location(), path);
    try {
        settings.write({{u"Startup/Kurs"_s, u"31"_s}});
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(QStringLiteral("\"%1\" is not a folder").arg(blockerPath)),
                 qPrintable(failure.reason()));
    }
    QCOMPARE(stored(blockerPath), QByteArray("keep"));
    QCOMPARE(folderEntries(m_folder->path()), QStringList{blocker});
}

std::optional<QString> tst_SettingsFile::writeLimited(SettingsFile& settings, const Values& values, qint64 limit)
{
    std::optional<QString> failure;
#ifdef Q_OS_UNIX
    // A file size limit cuts a write short as a full disk does, for root too.
    const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limits{};
    if (getrlimit(RLIMIT_FSIZE, &limits) != 0)
        return u"(no file size limit)"_s;
    const rlimit oldLimits = limits;
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &oldLimits);
        std::signal(SIGXFSZ, oldAction);
    });
    limits.rlim_cur = rlim_t(limit);
    if (setrlimit(RLIMIT_FSIZE, &limits) != 0)
        return u"(no file size limit)"_s;
    try {
        settings.write(values);
    } catch (const Failure& caught) {
        failure = caught.reason();
    }
#else
    Q_UNUSED(settings)
    Q_UNUSED(values)
    Q_UNUSED(limit)
#endif
    return failure;
}

void tst_SettingsFile::cutFileKeepsThePreviousOne_data()
{
    QTest::addColumn<bool>("present"); // whether an earlier run left a file
    QTest::addColumn<Values>("values");
    QTest::addColumn<qint64>("limit"); // the bytes a file may hold
    // What the file holds after the same write with nothing to cut it, where the limit
    // must fall at a given byte of it; empty where it is enough that it falls early.
    QTest::addColumn<QByteArray>("whole");

    const QString longPath(64 * 1024, u'z');
    QTest::newRow("one key") << true << Values{{u"Startup/BPath"_s, longPath}} << qint64(4096) << QByteArray();
    // All or nothing: the keys before the long one do not land either.
    QTest::newRow("several keys in one write") << true
                                               << Values{{u"Startup/Beep"_s, u"1"_s},
                                                         {u"Startup/Kurs"_s, u"31"_s},
                                                         {u"Startup/BPath"_s, longPath},
                                                         {u"Startup/Browser"_s, u"1"_s}}
                                               << qint64(4096) << QByteArray();
    QTest::newRow("no file yet") << false << Values{{u"Startup/Kurs"_s, u"31"_s}, {u"Startup/BPath"_s, longPath}}
                                 << qint64(4096) << QByteArray();

    // The two checks of what is read back, each on its own.
    const QByteArray path(100, 'p');
    const Values shortPath{{u"Startup/BPath"_s, QString::fromLatin1(path)}};
    const QByteArray whole = "[Startup]\nBPath=" + path + "\nBeep=0\nBrowser=2\nKurs=30\n";
    const QByteArray fresh = "[Startup]\nBPath=" + path + '\n';
    // Each value reads back whole; only the missing line end tells.
    QTest::newRow("the last line end cut off") << true << shortPath << qint64(whole.size() - 1) << whole;
    QTest::newRow("the last line end cut off, no file yet") << false << shortPath << qint64(fresh.size() - 1) << fresh;
    // The file ends with a line end; only the missing key tells.
    QTest::newRow("the last line left out") << true << shortPath << qint64(whole.indexOf("Kurs")) << whole;
}

// Regression: QSettings committed a file that a failed write had cut short, and
// reported success; a full disk at logout would have cost the user the settings.
void tst_SettingsFile::cutFileKeepsThePreviousOne()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, present);
    QFETCH(Values, values);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, whole);

    const QByteArray old = "[Startup]\nBPath=/old/path\nBeep=0\nBrowser=2\nKurs=30\n";
    if (!whole.isEmpty()) {
        const QString free = m_folder->filePath(u"free.conf"_s);
        if (present)
            store(free, old);
        SettingsFile unlimited(free);
        place(unlimited);
        unlimited.write(values);
        QCOMPARE(stored(free), whole);
    }
    if (present)
        store(m_path, old);
    SettingsFile settings(m_path);
    place(settings);

    const std::optional<QString> failure = writeLimited(settings, values, limit);

    QVERIFY2(failure, "the write was reported as done");
    QVERIFY2(failure->contains(u"in full"_s), qPrintable(*failure));
    QCOMPARE(QFileInfo::exists(m_path), present);
    if (present)
        QCOMPARE(stored(m_path), old);
    QCOMPARE(folderEntries(m_folder->filePath(u"Miv"_s)), present ? QStringList{u"Miv.conf"_s} : QStringList());
    QCOMPARE(scratchLeft(), QStringList());
    // The store still answers with what the file holds.
    QCOMPARE(settings.read(u"Startup/Kurs"_s), present ? u"30"_s : QString());
    QCOMPARE(settings.read(u"Startup/BPath"_s), present ? u"/old/path"_s : QString());
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_SettingsFile::nativeStoreIsTheXdgFile()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        QSKIP("the tests give each run a config folder of its own");
    const QString application = u"MivSettingsFileTest"_s;
    const QString expected = config + u'/' + application + u'/' + application + u".conf"_s;
    QFile::remove(expected);

    SettingsFile settings(NativeStore{application});
    QCOMPARE(settings.location(), expected);
    settings.write({{u"Startup/Kurs"_s, u"31"_s}, {u"Startup/Beep"_s, u"0"_s}});

    QCOMPARE(stored(expected), QByteArray("[Startup]\nBeep=0\nKurs=31\n"));
    QCOMPARE(folderEntries(QFileInfo(expected).absolutePath()), QStringList{application + u".conf"_s});
    QVERIFY(QFile::remove(expected));
#else
    QSKIP("the native store is no INI file here");
#endif
}

// Regression: a key missing from the user's file was read from the
// organisation's file beside its folder, or from a system-wide one.
void tst_SettingsFile::nativeStoreHasNoFallbacks()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        QSKIP("the tests give each run a config folder of its own");
    const QString application = u"MivFallbackTest"_s;
    const QString own = config + u'/' + application + u'/' + application + u".conf"_s;
    const QString organisations = config + u'/' + application + u".conf"_s;
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    store(own, "[Startup]\nBeep=0\n");
    store(organisations, "[Startup]\nKurs=99\nBeep=2\n");

    const SettingsFile settings(NativeStore{application});
    QCOMPARE(settings.read(u"Startup/Beep"_s), u"0"_s);
    QCOMPARE(settings.read(u"Startup/Kurs"_s), QString());
    QVERIFY(QFile::remove(own));
    QVERIFY(QFile::remove(organisations));
#else
    QSKIP("the native store is no INI file here");
#endif
}

void tst_SettingsFile::saveRemovesAbandonedDrafts_data()
{
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("a draft and its lock")
        << QStringList{u"Miv.conf.miv-save-AbC123"_s, u"Miv.conf.miv-save-AbC123.lock"_s} << QStringList{};
    QTest::newRow("a lock alone, and one left while it was removed")
        << QStringList{u"Miv.conf.miv-save-x1y2z3.lock"_s, u"Miv.conf.miv-save-QwErTy.lock.rmlock"_s} << QStringList{};
    QTest::newRow("the file a draft was written through")
        << QStringList{u"Miv.conf.miv-save-EINOaO.OiUOOs"_s, u"Miv.conf.miv-save-EINOaO"_s} << QStringList{};
    // Regression: any six letters after the file's name counted as a draft, a backup too.
    QTest::newRow("the user's own files stay") << QStringList{u"Miv.conf.miv-save-AbC123"_s}
                                               << QStringList{u"Miv.conf.backup"_s,
                                                              u"Miv.conf.before"_s,
                                                              u"Miv.conf.bak"_s,
                                                              u"Miv.conf.AbC123"_s,
                                                              u"Miv.conf.backup.lock"_s,
                                                              u"Miv.conf.miv-save-AbC1234"_s,
                                                              u"Other.conf.miv-save-AbC123"_s,
                                                              u"Miv.conf.miv-save-Ab-123"_s,
                                                              u"Miv.conf~"_s};
}

// Regression: every killed save left a draft and its lock, and nothing ever removed them.
void tst_SettingsFile::saveRemovesAbandonedDrafts()
{
    QFETCH(QStringList, left);
    QFETCH(QStringList, kept);

    store(m_path, "[Startup]\nKurs=30\n");
    const QString folder = QFileInfo(m_path).absolutePath();
    for (const QString& name : left + kept)
        store(folder + u'/' + name, "[Startup]\nKurs=1\n");

    SettingsFile settings(m_path);
    place(settings);
    settings.write({{u"Startup/Kurs"_s, u"31"_s}});

    QStringList expected = kept;
    expected << u"Miv.conf"_s;
    expected.sort();
    QStringList entries = folderEntries(folder);
    entries.sort();
    QCOMPARE(entries, expected);
    QCOMPARE(reread({{u"Startup/Kurs"_s, QString()}}), (Reads{{u"Startup/Kurs"_s, u"31"_s}}));
}

void tst_SettingsFile::saveRemovesAbandonedScratchFolders_data()
{
    QTest::addColumn<QStringList>("abandoned"); // scratch folders that killed saves left
    QTest::addColumn<QStringList>("busy"); // scratch folders of saves under way
    QTest::addColumn<QStringList>("others"); // what is no scratch folder of ours

    QTest::newRow("one a killed save left") << QStringList{u"miv-save-AbC123"_s} << QStringList() << QStringList();
    QTest::newRow("one of a save under way stays")
        << QStringList{u"miv-save-x1y2z3"_s} << QStringList{u"miv-save-QwErTy"_s} << QStringList();
    QTest::newRow("others' files and folders stay")
        << QStringList{u"miv-save-AbC123"_s} << QStringList()
        << QStringList{u"miv-save-AbC1234"_s, u"miv-save-Ab-123"_s, u"Miv-save-AbC123"_s, u"notes"_s};
}

// A killed save leaves its scratch folder; the memory it holds is the user's until the next start of the machine.
void tst_SettingsFile::saveRemovesAbandonedScratchFolders()
{
#ifdef Q_OS_UNIX
    if (m_drafts != Drafts::InScratchFolder)
        QSKIP("no scratch folder in this run");
    QFETCH(QStringList, abandoned);
    QFETCH(QStringList, busy);
    QFETCH(QStringList, others);

    for (const QString& name : abandoned + busy + others) {
        QVERIFY(QDir().mkpath(m_scratch + u'/' + name));
        store(m_scratch + u'/' + name + u"/Miv.conf.miv-save-AbC123"_s, "[Startup]\nKurs=1\n");
    }
    store(m_scratch + u"/miv-save-Zz9Zz9"_s, "a file, not a folder");
    QList<int> locks;
    const auto unlock = qScopeGuard([&locks] {
        for (const int fd : std::as_const(locks))
            ::close(fd);
    });
    for (const QString& name : busy) {
        const int fd = ::open(QFile::encodeName(m_scratch + u'/' + name).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        locks << fd;
        QCOMPARE(::flock(fd, LOCK_EX), 0);
    }

    SettingsFile settings(m_path);
    place(settings);
    settings.write({{u"Startup/Kurs"_s, u"31"_s}});

    QStringList expected = busy + others;
    expected << u"miv-save-Zz9Zz9"_s;
    expected.sort();
    QStringList left = scratchLeft();
    left.sort();
    QCOMPARE(left, expected);
    QCOMPARE(reread({{u"Startup/Kurs"_s, QString()}}), (Reads{{u"Startup/Kurs"_s, u"31"_s}}));
#else
    QSKIP("no scratch folders here");
#endif
}

void tst_SettingsFile::draftsGoToMemory_data()
{
    QTest::addColumn<QString>("runtime"); // $XDG_RUNTIME_DIR; null: unset
    QTest::addColumn<QString>("expected"); // where the drafts go; the runtime folder when "runtime"

    QTest::newRow("a runtime folder in memory") << u"runtime"_s << u"runtime"_s;
    QTest::newRow("no runtime folder") << QString() << u"/dev/shm"_s;
    QTest::newRow("a runtime folder that is not there") << u"/nonexistent/run/user/1000"_s << u"/dev/shm"_s;
}

// Where a memory file system is at hand the disk sees one flush of the file: the drafts go there by default.
void tst_SettingsFile::draftsGoToMemory()
{
#ifdef Q_OS_LINUX
    if (m_drafts != Drafts::InScratchFolder)
        QSKIP("once is enough");
    QFETCH(QString, runtime);
    QFETCH(QString, expected);
    if (!QFileInfo(u"/dev/shm"_s).isDir())
        QSKIP("no /dev/shm here");

    const QTemporaryDir memory(u"/dev/shm/tst_settingsfile-XXXXXX"_s);
    QVERIFY(memory.isValid());
    if (runtime == u"runtime")
        runtime = expected = memory.path();
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", before);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    SettingsFile settings(m_path);
    QCOMPARE(settings.scratchParent(), expected);
    settings.write({{u"Startup/Kurs"_s, u"31"_s}});
    QCOMPARE(reread({{u"Startup/Kurs"_s, QString()}}), (Reads{{u"Startup/Kurs"_s, u"31"_s}}));
    QCOMPARE(folderEntries(memory.path()), QStringList());
#else
    QSKIP("memory file systems are found on Linux");
#endif
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    tst_SettingsFile inScratchFolder(Drafts::InScratchFolder);
    tst_SettingsFile besideTheFile(Drafts::BesideTheFile);
    const int failedInScratch = QTest::qExec(&inScratchFolder, argc, argv);
    return failedInScratch + QTest::qExec(&besideTheFile, argc, argv);
}
#include "tst_settingsfile.moc"
