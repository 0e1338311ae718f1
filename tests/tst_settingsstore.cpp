// The settings file store on its own, without a window: each case starts from
// a fresh temporary folder with the store at Miv/Miv.conf in it. QSettings is
// the oracle of how a file reads; as root, a second user is made by chown.

#include "coresupport.h"
#include "failure.h"
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace miv;
using namespace Qt::StringLiterals;
using test::bytesOf;
using test::entriesOf;
using test::writeBytes;

using Values = SettingValues;
using Reads = QMap<QString, QString>; // key of the Startup section to its value

const QString startup = u"Startup"_s;

// What stands where the store goes before it is written.
enum class Before {
    NoFolder,
    NoFile,
    File,
};
Q_DECLARE_METATYPE(Before)

namespace {

// Sets an environment variable, or unsets it for a null value, until the end of the scope.
class Environment final
{
public:
    Environment(const char* name, const std::optional<QByteArray>& value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~Environment() { set(m_old); }
    Q_DISABLE_COPY_MOVE(Environment)

private:
    void set(const std::optional<QByteArray>& value) const
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

class tst_SettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsAsQSettingsReads_data();
    void readsAsQSettingsReads();
    void writeLandsWhole_data();
    void writeLandsWhole();
    void otherValuesKeepTheirBytes_data();
    void otherValuesKeepTheirBytes();
    void fileIsReplacedNotRewritten();
    void replaceKeepsAccess_data();
    void replaceKeepsAccess();
    void linkedFileStaysALink_data();
    void linkedFileStaysALink();
    void unusableFileIsLeftAlone_data();
    void unusableFileIsLeftAlone();
    void unwritableFolder_data();
    void unwritableFolder();
    void cutFileKeepsThePreviousOne_data();
    void cutFileKeepsThePreviousOne();
    void saveTakesNoLockAndNothingElsewhere();
    void twoWindowsKeepEachOthersChanges_data();
    void twoWindowsKeepEachOthersChanges();
    void pathRule_data();
    void pathRule();
    void writeGoesWhereTheCheckWas();
    void nativeStoreIsTheXdgFile();
    void nativeStoreHasNoFallbacks();
    void nativeStoreLocation_data();
    void nativeStoreLocation();
    void unrepresentableFolderIsNotUsed();

private:
    // The store read afresh from the disk: QSettings answers from its cache
    // for a file name that it has read, so this reads a copy under a new name.
    Reads reread(const Reads& keys);
    // Writes with files limited to `limit` bytes, as a full disk would cut them; the failure's reason, if any.
    std::optional<QString> writeLimited(SettingsStore& settings, const Values& values, qint64 limit);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    int m_copies = 0;
};

void tst_SettingsStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(m_folder->filePath(u"Miv"_s)));
    m_path = m_folder->filePath(u"Miv/Miv.conf"_s);
}

Reads tst_SettingsStore::reread(const Reads& keys)
{
    const QString copy = m_folder->filePath(QStringLiteral("copy-%1.conf").arg(++m_copies));
    if (!QFile::copy(QFileInfo(m_path).canonicalFilePath(), copy))
        return {{u"(no copy)"_s, m_path}};
    const SettingsStore again(copy);
    Reads read;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        read.insert(it.key(), again.read(startup, it.key()));
    return read;
}

// What QSettings reads for the key from these bytes, a list joined again at its commas.
QString qsettingsText(const QString& folder, const QByteArray& bytes, const QString& key)
{
    static int copies = 0;
    // A new name each time: QSettings answers from its cache for a name it has read.
    const QString path = folder + u"/oracle-%1.conf"_s.arg(++copies);
    if (!writeBytes(path, bytes))
        return u"(cannot write)"_s;
    QSettings settings(path, QSettings::IniFormat);
    // All sections at once, as Miv read them before: QSettings otherwise finds a
    // key written with its section ("Startup\Kurs") only once it has read them all.
    settings.allKeys();
    const QVariant value = settings.value(key);
    QFile::remove(path);
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
}

void tst_SettingsStore::readsAsQSettingsReads_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("a plain value") << true << QByteArray("[Startup]\nKurs=30\n") << startup << u"Kurs"_s << u"30"_s;
    // The INI reader splits what someone typed unquoted at the commas.
    QTest::newRow("an unquoted comma, joined again")
        << true << QByteArray("[Startup]\nKurs=25,5\nBeep=2\n") << startup << u"Kurs"_s << u"25,5"_s;
    QTest::newRow("an unquoted list of three, blanks round the items dropped")
        << true << QByteArray("[Startup]\nBPath=/opt/a , b,\tc \n") << startup << u"BPath"_s << u"/opt/a,b,c"_s;
    QTest::newRow("a quoted comma") << true << QByteArray("[Other]\nnote=\"keep, me\"\n") << u"Other"_s << u"note"_s
                                    << u"keep, me"_s;
    QTest::newRow("quotes in the middle, blanks kept inside them")
        << true << QByteArray("[Startup]\nBPath=  /opt/\" my \"browser  \n") << startup << u"BPath"_s
        << u"/opt/ my browser  "_s;
    QTest::newRow("escapes") << true << QByteArray("[Startup]\nBPath=a\\tb\\\\c\\\"d\\x41\\101\\q\\?\n") << startup
                             << u"BPath"_s << u"a\tb\\c\"dAA?"_s;
    QTest::newRow("a value carried over its line end")
        << true << QByteArray("[Startup]\nBPath=/opt/\\\n  browser\nKurs=30\n") << startup << u"BPath"_s
        << u"/opt/  browser"_s;
    QTest::newRow("a comment after the value")
        << true << QByteArray("[Startup]\nKurs = 30 ; mine\n") << startup << u"Kurs"_s << u"30"_s;
    QTest::newRow("names in %-escapes") << true << QByteArray("[St%61rtup]\nK%U0075rs=30\n") << startup << u"Kurs"_s
                                        << u"30"_s;
    QTest::newRow("Cyrillic in UTF-8") << true << QByteArray("[Startup]\nBPath=/opt/Мой браузер\n") << startup
                                       << u"BPath"_s << u"/opt/Мой браузер"_s;
    QTest::newRow("a byte that is not UTF-8") << true << QByteArray("[Startup]\nBPath=/opt/caf\xE9/browser\n")
                                              << startup << u"BPath"_s << u"/opt/caf\uFFFD/browser"_s;
    QTest::newRow("a character not finished before an escape")
        << true << QByteArray("[Startup]\nBPath=/o\xD6\\tx\n") << startup << u"BPath"_s << u"/o\t\uFFFD"_s;
    QTest::newRow("a character split by a quote")
        << true << QByteArray("[Startup]\nBPath=a\xE2\"\x82\xAC\"\n") << startup << u"BPath"_s << u"a€"_s;
    QTest::newRow("a byte order mark before a key with its section")
        << true << QByteArray("\xEF\xBB\xBFStartup\\Kurs=31\n[Startup]\nBeep=0\n") << startup << u"Kurs"_s << u"31"_s;
    QTest::newRow("byte order mark, Windows line ends, Cyrillic")
        << true << QByteArray("\xEF\xBB\xBF[Startup]\r\nKurs=31\r\nBrowser=2\r\nBPath=Путь\r\n") << startup
        << u"BPath"_s << u"Путь"_s;
    QTest::newRow("a key twice: the later one counts")
        << true << QByteArray("[Startup]\nKurs=1\nKurs=2\n[Startup]\nBrowser=1\n[General]\nKurs=3\n") << startup
        << u"Kurs"_s << u"2"_s;
    QTest::newRow("a section twice: its later line counts")
        << true << QByteArray("[Startup]\nKurs=1\n[Other]\nKurs=5\n[Startup]\nKurs=2\n") << startup << u"Kurs"_s
        << u"2"_s;
    QTest::newRow("the general section is the top level")
        << true << QByteArray("[Startup]\nKurs=1\n[General]\nKurs=3\n") << QString() << u"Kurs"_s << u"3"_s;
    QTest::newRow("a key written with its section")
        << true << QByteArray("Startup\\Kurs=4\n") << startup << u"Kurs"_s << u"4"_s;
    QTest::newRow("a section header not closed")
        << true << QByteArray("[Startup\nKurs=30\n") << startup << u"Kurs"_s << u"30"_s;
    QTest::newRow("a text that starts with @")
        << true << QByteArray("[Startup]\nBPath=@@/opt/at\n") << startup << u"BPath"_s << u"@/opt/at"_s;
    QTest::newRow("a byte array, as its text")
        << true << QByteArray("[Startup]\nBrowser=@ByteArray(2)\nBPath=@String(x)\n") << startup << u"Browser"_s
        << u"2"_s;
    QTest::newRow("a text in QSettings' own form")
        << true << QByteArray("[Startup]\nBPath=@String(x)\n") << startup << u"BPath"_s << u"x"_s;
    QTest::newRow("a form QSettings does not know, as it is")
        << true << QByteArray("[Startup]\nBPath=@StringList(x)\n") << startup << u"BPath"_s << u"@StringList(x)"_s;
    QTest::newRow("a list with a form of QSettings' own, no text")
        << true << QByteArray("[Startup]\nBPath=a,@Invalid()\n") << startup << u"BPath"_s << QString();
    QTest::newRow("a rectangle, no text")
        << true << QByteArray("[Startup]\nKurs=@Rect(1 2 3 4)\n") << startup << u"Kurs"_s << QString();
    QTest::newRow("a rectangle short of a number, as it is")
        << true << QByteArray("[Startup]\nKurs=@Rect(1 2 3)\n") << startup << u"Kurs"_s << u"@Rect(1 2 3)"_s;
    QTest::newRow("a missing key") << true << QByteArray("[Startup]\nKurs=30\n") << startup << u"Beep"_s << QString();
    QTest::newRow("an empty file") << true << QByteArray() << startup << u"Kurs"_s << QString();
    QTest::newRow("no file") << false << QByteArray() << startup << u"Kurs"_s << QString();
}

void tst_SettingsStore::readsAsQSettingsReads()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    if (present)
        QVERIFY(writeBytes(m_path, file));
    const SettingsStore settings(m_path);
    QCOMPARE(settings.read(section, key), value);
    if (present)
        QCOMPARE(qsettingsText(m_folder->path(), file, section.isEmpty() ? key : section + u'/' + key), value);
    QCOMPARE(settings.place(), u"Файл настроек: "_s + m_path);
    // Reading leaves the file as it is, and makes none where there was none.
    QCOMPARE(QFileInfo::exists(m_path), present);
    if (present)
        QCOMPARE(bytesOf(m_path), file);
}

void tst_SettingsStore::writeLandsWhole_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Reads>("reads"); // what the store holds afterwards
    QTest::addColumn<QByteArray>("line"); // a line that the file holds afterwards

    QTest::newRow("one key, no file yet") << Before::NoFile << QByteArray() << Values{{u"Kurs"_s, u"31"_s}}
                                          << Reads{{u"Kurs"_s, u"31"_s}} << QByteArray("\nKurs=31\n");
    QTest::newRow("no file and no folder yet") << Before::NoFolder << QByteArray() << Values{{u"Beep"_s, u"0"_s}}
                                               << Reads{{u"Beep"_s, u"0"_s}} << QByteArray("[Startup]\n");
    QTest::newRow("one key among what others wrote")
        << Before::File << QByteArray("[Other]\nnote=\"keep, me\"\n[Startup]\nKurs=30\nExtra=1\n")
        << Values{{u"Kurs"_s, u"31"_s}} << Reads{{u"Extra"_s, u"1"_s}, {u"Kurs"_s, u"31"_s}}
        << QByteArray("[Other]\nnote=\"keep, me\"\n[Startup]\nKurs=31\nExtra=1\n");
    QTest::newRow("four keys in one write")
        << Before::File << QByteArray("[Startup]\nKurs=30\n")
        << Values{{u"Kurs"_s, u"27"_s}, {u"Beep"_s, u"1"_s}, {u"Browser"_s, u"2"_s}, {u"BPath"_s, u"/opt/browser"_s}}
        << Reads{{u"Kurs"_s, u"27"_s}, {u"Beep"_s, u"1"_s}, {u"Browser"_s, u"2"_s}, {u"BPath"_s, u"/opt/browser"_s}}
        << QByteArray("[Startup]\nKurs=27\nBeep=1\nBrowser=2\nBPath=/opt/browser\n");
    QTest::newRow("a comma rate, quoted and read back whole")
        << Before::NoFile << QByteArray() << Values{{u"Kurs"_s, u"25,5"_s}} << Reads{{u"Kurs"_s, u"25,5"_s}}
        << QByteArray("\nKurs=\"25,5\"\n");
    QTest::newRow("Cyrillic in UTF-8") << Before::NoFile << QByteArray()
                                       << Values{{u"BPath"_s, u"C:\\Программы\\Мой браузер.exe"_s}}
                                       << Reads{{u"BPath"_s, u"C:\\Программы\\Мой браузер.exe"_s}}
                                       << QByteArray("\nBPath=C:\\\\Программы\\\\Мой браузер.exe\n");
    QTest::newRow("an empty key under an empty section")
        << Before::File << QByteArray("=\n[\n=r") << Values{{u"Kurs"_s, u"27"_s}} << Reads{{u"Kurs"_s, u"27"_s}}
        << QByteArray("=\n[\n=r\n\n[Startup]\nKurs=27\n");
    // A file that QSettings reads with a format error still takes a write.
    QTest::newRow("a section header not closed")
        << Before::File << QByteArray("[Startup\nKurs=30\n") << Values{{u"Beep"_s, u"1"_s}}
        << Reads{{u"Kurs"_s, u"30"_s}, {u"Beep"_s, u"1"_s}} << QByteArray("[Startup\nKurs=30\nBeep=1\n");
    // Comments and lines without "=" stay as they are.
    QTest::newRow("comments and a line that is no setting")
        << Before::File << QByteArray("; mine\n[Startup]\nthis line is not a setting\nKurs=30\n")
        << Values{{u"Beep"_s, u"0"_s}} << Reads{{u"Kurs"_s, u"30"_s}, {u"Beep"_s, u"0"_s}}
        << QByteArray("; mine\n[Startup]\nthis line is not a setting\nKurs=30\nBeep=0\n");
    // A value of a type that Qt cannot read, in another section, stays as it is.
    QTest::newRow("values of other types that someone left")
        << Before::File
        << QByteArray(
               "[Other]\nv=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QFoo)\n[Startup]\nKurs=30\nBrowser=@ByteArray(2)\n")
        << Values{{u"Kurs"_s, u"27"_s}} << Reads{{u"Kurs"_s, u"27"_s}, {u"Browser"_s, u"2"_s}}
        << QByteArray(
               "[Other]\nv=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QFoo)\n[Startup]\nKurs=27\nBrowser=@ByteArray(2)\n");
    QTest::newRow("a file without a line end at its end")
        << Before::File << QByteArray("[Startup]\nKurs=30") << Values{{u"Beep"_s, u"0"_s}}
        << Reads{{u"Kurs"_s, u"30"_s}, {u"Beep"_s, u"0"_s}} << QByteArray("[Startup]\nKurs=30\nBeep=0\n");
}

void tst_SettingsStore::writeLandsWhole()
{
    QFETCH(Before, before);
    QFETCH(QByteArray, file);
    QFETCH(Values, values);
    QFETCH(Reads, reads);
    QFETCH(QByteArray, line);

    if (before == Before::NoFolder)
        QVERIFY(QDir(m_folder->filePath(u"Miv"_s)).removeRecursively());
    if (before == Before::File)
        QVERIFY(writeBytes(m_path, file));
    SettingsStore settings(m_path);
    settings.write(startup, values);

    // A new file has the platform's line ends, an old one keeps its own.
    QByteArray bytes = bytesOf(m_path);
    if (before != Before::File)
        bytes.replace("\r\n", "\n");
    QVERIFY2(bytes.contains(line), bytes.constData());
    // The same store answers with what it wrote, and so does the file read afresh.
    Reads read;
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        read.insert(it.key(), settings.read(startup, it.key()));
    QCOMPARE(read, reads);
    QCOMPARE(reread(reads), reads);
    // Nothing is left beside the file.
    QCOMPARE(entriesOf(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
}

void tst_SettingsStore::otherValuesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("a byte that is not UTF-8") << QByteArray("[Startup]\nBPath=/opt/caf\xE9/browser\nKurs=30\n");
    QTest::newRow("blanks and a comment") << QByteArray("[Startup]\n BPath = /opt/x ; mine\nKurs=30\n");
    QTest::newRow("an unquoted comma") << QByteArray("[Startup]\nBPath=/opt/a,b\nKurs=30\n");
    QTest::newRow("a typed value") << QByteArray("[Startup]\nBPath=@ByteArray(/opt/x)\nKurs=30\n");
}

// Two windows open on one file: each close writes its own change into the file
// as the other left it, so a value neither wrote keeps every byte of its line.
void tst_SettingsStore::otherValuesKeepTheirBytes()
{
    QFETCH(QByteArray, file);

    QVERIFY(writeBytes(m_path, file));
    SettingsStore first(m_path);
    SettingsStore second(m_path);
    first.write(startup, {{u"Kurs"_s, u"31"_s}});
    second.write(startup, {{u"Beep"_s, u"0"_s}});

    QByteArray expected = file;
    expected.replace("Kurs=30\n", "Kurs=31\nBeep=0\n");
    QCOMPARE(bytesOf(m_path), expected);
}

// The new file takes the old one's place in one step, so a crash or a kill in
// the middle of a save leaves the old file or the new one, never a mix: the
// old file, still open, reads whole after the save.
void tst_SettingsStore::fileIsReplacedNotRewritten()
{
    const QByteArray old
        = "[Startup]\nBPath=C:\\\\Program Files\\\\Netscape\\\\netscape.exe\nBeep=1\nBrowser=1\nKurs=25\n";
    QVERIFY(writeBytes(m_path, old));
    QFile oldFile(m_path);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));

    SettingsStore settings(m_path);
    settings.write(startup, {{u"Kurs"_s, u"31"_s}, {u"Browser"_s, u"2"_s}, {u"BPath"_s, QString(5000, u'y')}});

    QCOMPARE(oldFile.readAll(), old);
    QCOMPARE(bytesOf(m_path), "[Startup]\nBPath=" + QByteArray(5000, 'y') + "\nBeep=1\nBrowser=2\nKurs=31\n");
    QCOMPARE(entriesOf(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
}

enum class Access {
    Mode,
    Group,
    AccessControlList,
    ExtendedAttribute,
};
Q_DECLARE_METATYPE(Access)

void tst_SettingsStore::replaceKeepsAccess_data()
{
    QTest::addColumn<Access>("what");
    QTest::addColumn<int>("mode"); // as chmod takes it

    QTest::newRow("readable by all") << Access::Mode << 0644;
    QTest::newRow("readable by the group") << Access::Mode << 0640;
    QTest::newRow("readable by others, not the group") << Access::Mode << 0604;
    QTest::newRow("the owner's alone") << Access::Mode << 0600;
    // The group, the access control list and other extended attributes are kept too.
    QTest::newRow("a group of the user's") << Access::Group << 0640;
    QTest::newRow("an access control list") << Access::AccessControlList << 0640;
    QTest::newRow("an extended attribute") << Access::ExtendedAttribute << 0600;
}

void tst_SettingsStore::replaceKeepsAccess()
{
#ifdef Q_OS_UNIX
    QFETCH(Access, what);
    QFETCH(int, mode);

    QVERIFY(writeBytes(m_path, "[Startup]\nKurs=30\n"));
    const QByteArray path = QFile::encodeName(m_path);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    // Any group for root; for others one of theirs that is not the file's already.
    const gid_t otherGroup = ::geteuid() == 0 ? gid_t(::getegid() + 1) : count > 0 ? groups[count - 1] : ::getegid();
    QByteArray attribute;
    QByteArray attributeName;
    switch (what) {
    case Access::Mode:
        break;
    case Access::Group:
        if (otherGroup == ::getegid())
            QSKIP("the user has no second group");
        QCOMPARE(::chown(path.constData(), uid_t(-1), otherGroup), 0);
        break;
    case Access::AccessControlList: {
#ifdef Q_OS_LINUX
        // The kernel's form of "user::rw-, user:4242:r--, group::r--, mask::r--, other::---".
        const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
            QByteArray bytes(8, '\0');
            qToLittleEndian(tag, bytes.data());
            qToLittleEndian(permissions, bytes.data() + 2);
            qToLittleEndian(id, bytes.data() + 4);
            return bytes;
        };
        attributeName = "system.posix_acl_access";
        attribute = QByteArray(4, '\0');
        qToLittleEndian(quint32(2), attribute.data());
        attribute += entry(0x01, 6, quint32(-1)) + entry(0x02, 4, 4242) + entry(0x04, 4, quint32(-1))
            + entry(0x10, 4, quint32(-1)) + entry(0x20, 0, quint32(-1));
        break;
#else
        QSKIP("access control lists are set as Linux sets them");
#endif
    }
    case Access::ExtendedAttribute:
        attributeName = "user.miv.test";
        attribute = "kept";
        break;
    }
#ifdef Q_OS_LINUX
    if (!attributeName.isEmpty()
        && ::setxattr(path.constData(), attributeName.constData(), attribute.constData(), size_t(attribute.size()), 0)
            != 0)
        QSKIP("this file system takes no such attribute");
#endif
    struct stat before = {};
    QCOMPARE(::stat(path.constData(), &before), 0);

    SettingsStore settings(m_path);
    settings.write(startup, {{u"Kurs"_s, u"31"_s}});

    QVERIFY(bytesOf(m_path).contains("Kurs=31\n"));
    struct stat after = {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_gid, before.st_gid);
#ifdef Q_OS_LINUX
    if (!attributeName.isEmpty()) {
        QByteArray read(256, '\0');
        const ssize_t size = ::getxattr(path.constData(), attributeName.constData(), read.data(), size_t(read.size()));
        QCOMPARE(read.first(qMax<ssize_t>(size, 0)), attribute);
    }
#endif
#else
    QSKIP("needs Unix permissions");
#endif
}

void tst_SettingsStore::linkedFileStaysALink_data()
{
    QTest::addColumn<QString>("linkTo"); // what the link names, as it names it
    QTest::addColumn<QString>("kept"); // the file it leads to, under the temporary folder
    QTest::addColumn<bool>("present");

    QTest::newRow("a link to a file") << u"%1/dotfiles/Miv.conf"_s << u"dotfiles/Miv.conf"_s << true;
    QTest::newRow("a relative link") << u"../dotfiles/Miv.conf"_s << u"dotfiles/Miv.conf"_s << true;
    QTest::newRow("a link to a file not made yet, in a folder not made yet")
        << u"%1/dotfiles/new/Miv.conf"_s << u"dotfiles/new/Miv.conf"_s << false;
}

void tst_SettingsStore::linkedFileStaysALink()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, linkTo);
    QFETCH(QString, kept);
    QFETCH(bool, present);

    const QString keptPath = m_folder->filePath(kept);
    if (present) {
        QVERIFY(QDir().mkpath(QFileInfo(keptPath).absolutePath()));
        QVERIFY(writeBytes(keptPath, "[Startup]\nKurs=30\n"));
    }
    const QByteArray link = QFile::encodeName(linkTo.contains(u"%1"_s) ? linkTo.arg(m_folder->path()) : linkTo);
    QCOMPARE(::symlink(link.constData(), QFile::encodeName(m_path).constData()), 0);

    SettingsStore settings(m_path);
    QCOMPARE(settings.read(startup, u"Kurs"_s), present ? u"30"_s : QString());
    settings.write(startup, {{u"Kurs"_s, u"31"_s}});

    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(QFile::symLinkTarget(m_path), QFileInfo(keptPath).absoluteFilePath());
    QVERIFY(bytesOf(keptPath).contains("Kurs=31\n"));
    QCOMPARE(entriesOf(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
    QCOMPARE(entriesOf(QFileInfo(keptPath).absolutePath()), QStringList{u"Miv.conf"_s});
#else
    QSKIP("needs symbolic links");
#endif
}

enum class Unusable {
    Folder,
    NoReadPermission,
    Fifo,
    Device,
    TooLarge,
};
Q_DECLARE_METATYPE(Unusable)

void tst_SettingsStore::unusableFileIsLeftAlone_data()
{
    QTest::addColumn<Unusable>("what");
    QTest::addColumn<bool>("afterLoading"); // whether it was usable when the store was made
    QTest::addColumn<QString>("reason"); // what the failed write says

    QTest::newRow("a folder where the file should be") << Unusable::Folder << false << u"не обычный файл"_s;
    QTest::newRow("the file replaced by a folder after loading") << Unusable::Folder << true << u"не обычный файл"_s;
    QTest::newRow("a file without read permission") << Unusable::NoReadPermission << false << u"Не удаётся открыть"_s;
    QTest::newRow("read permission taken after loading")
        << Unusable::NoReadPermission << true << u"Не удаётся открыть"_s;
    // Nothing that could wait or never end is opened: a FIFO, a link to a device.
    QTest::newRow("a FIFO") << Unusable::Fifo << false << u"не обычный файл"_s;
    QTest::newRow("a link to a device") << Unusable::Device << false << u"не обычный файл"_s;
    QTest::newRow("a file over a mebibyte") << Unusable::TooLarge << false << u"больше 1 МиБ"_s;
    QTest::newRow("a file that grew over a mebibyte") << Unusable::TooLarge << true << u"больше 1 МиБ"_s;
}

void tst_SettingsStore::unusableFileIsLeftAlone()
{
#ifdef Q_OS_UNIX
    QFETCH(Unusable, what);
    QFETCH(bool, afterLoading);
    QFETCH(QString, reason);

    if (what == Unusable::NoReadPermission && ::geteuid() == 0)
        QSKIP("root reads any file");
    const QByteArray old = "[Startup]\nKurs=30\n";
    const QByteArray large = old + QByteArray(SettingsStore::sizeLimit, '\n');
    const QByteArray path = QFile::encodeName(m_path);
    const auto makeUnusable = [&] {
        QFile::remove(m_path);
        switch (what) {
        case Unusable::Folder:
            QVERIFY(QDir().mkpath(m_path));
            QVERIFY(writeBytes(m_path + u"/keep"_s, old));
            break;
        case Unusable::NoReadPermission:
            QVERIFY(writeBytes(m_path, old));
            QVERIFY(QFile::setPermissions(m_path, QFile::WriteOwner));
            break;
        case Unusable::Fifo:
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            break;
        case Unusable::Device:
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
            break;
        case Unusable::TooLarge:
            QVERIFY(writeBytes(m_path, large));
            break;
        }
    };
    const auto restore = qScopeGuard([this] { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner); });

    std::unique_ptr<SettingsStore> settings;
    if (afterLoading) {
        QVERIFY(writeBytes(m_path, old));
        settings = std::make_unique<SettingsStore>(m_path);
        makeUnusable();
    } else {
        makeUnusable();
        settings = std::make_unique<SettingsStore>(m_path);
    }
    QCOMPARE(settings->read(startup, u"Kurs"_s), afterLoading ? u"30"_s : QString());
    try {
        settings->write(startup, {{u"Kurs"_s, u"31"_s}});
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(reason), qPrintable(failure.reason()));
    }

    QCOMPARE(entriesOf(m_folder->filePath(u"Miv"_s)), QStringList{u"Miv.conf"_s});
    struct stat facts = {};
    QCOMPARE(::lstat(path.constData(), &facts), 0);
    switch (what) {
    case Unusable::Folder:
        QCOMPARE(entriesOf(m_path), QStringList{u"keep"_s});
        QCOMPARE(bytesOf(m_path + u"/keep"_s), old);
        break;
    case Unusable::NoReadPermission:
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(bytesOf(m_path), old);
        break;
    case Unusable::Fifo:
        QVERIFY(S_ISFIFO(facts.st_mode));
        break;
    case Unusable::Device:
        QVERIFY(S_ISLNK(facts.st_mode));
        break;
    case Unusable::TooLarge:
        QCOMPARE(bytesOf(m_path), large);
        break;
    }
#else
    QSKIP("the kinds of file are Unix's");
#endif
}

void tst_SettingsStore::unwritableFolder_data()
{
    QTest::addColumn<QString>("blocker"); // a file where a folder should be
    QTest::addColumn<QString>("file"); // the store, under the temporary folder

    // Root may write anywhere, but not into a folder that is a file.
    QTest::newRow("the store's folder is a file") << u"Miv"_s << u"Miv/Miv.conf"_s;
    QTest::newRow("a file further up") << u"Miv"_s << u"Miv/config/Miv/Miv.conf"_s;
}

void tst_SettingsStore::unwritableFolder()
{
    QFETCH(QString, blocker);
    QFETCH(QString, file);

    const QString blockerPath = m_folder->filePath(blocker);
    QVERIFY(QDir(blockerPath).removeRecursively());
    QVERIFY(writeBytes(blockerPath, "keep"));
    const QString path = m_folder->filePath(file);

    SettingsStore settings(path);
    try {
        settings.write(startup, {{u"Kurs"_s, u"31"_s}});
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(u"«%1» — не папка"_s.arg(blockerPath)), qPrintable(failure.reason()));
    }
    QCOMPARE(bytesOf(blockerPath), QByteArray("keep"));
    QCOMPARE(entriesOf(m_folder->path()), QStringList{blocker});
}

std::optional<QString> tst_SettingsStore::writeLimited(SettingsStore& settings, const Values& values, qint64 limit)
{
    std::optional<QString> failure;
#ifdef Q_OS_UNIX
    // A file size limit cuts a write short as a full disk does, for root too;
    // the signal it sends ends the test unless the store deals with it.
    const auto oldAction = std::signal(SIGXFSZ, SIG_DFL);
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
        settings.write(startup, values);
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

void tst_SettingsStore::cutFileKeepsThePreviousOne_data()
{
    QTest::addColumn<bool>("present"); // whether an earlier run left a file
    QTest::addColumn<Values>("values");
    QTest::addColumn<qint64>("limit"); // the bytes a file may hold
    // What the file holds after the same write with nothing to cut it, where the limit
    // must fall at a given byte of it; empty where it is enough that it falls early.
    QTest::addColumn<QByteArray>("whole");

    const QString longPath(64 * 1024, u'z');
    QTest::newRow("one key") << true << Values{{u"BPath"_s, longPath}} << qint64(4096) << QByteArray();
    // All or nothing: the keys before the long one do not land either.
    QTest::newRow("several keys in one write")
        << true << Values{{u"Beep"_s, u"1"_s}, {u"Kurs"_s, u"31"_s}, {u"BPath"_s, longPath}, {u"Browser"_s, u"1"_s}}
        << qint64(4096) << QByteArray();
    QTest::newRow("no file yet") << false << Values{{u"Kurs"_s, u"31"_s}, {u"BPath"_s, longPath}} << qint64(4096)
                                 << QByteArray();

    // Cut at the very end: only the last byte is missing.
    const QByteArray path(100, 'p');
    const Values shortPath{{u"BPath"_s, QString::fromLatin1(path)}};
    const QByteArray whole = "[Startup]\nBPath=" + path + "\nBeep=0\nBrowser=2\nKurs=30\n";
    const QByteArray fresh = "[Startup]\nBPath=" + path + '\n';
    QTest::newRow("the last line end cut off") << true << shortPath << qint64(whole.size() - 1) << whole;
    QTest::newRow("the last line end cut off, no file yet") << false << shortPath << qint64(fresh.size() - 1) << fresh;
    QTest::newRow("the last line left out") << true << shortPath << qint64(whole.indexOf("Kurs")) << whole;
}

// A write cut short by a full disk or a file-size limit is told, and the file
// before it stays, whole: a full disk at logout must not cost the settings.
void tst_SettingsStore::cutFileKeepsThePreviousOne()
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
            QVERIFY(writeBytes(free, old));
        SettingsStore unlimited(free);
        unlimited.write(startup, values);
        QCOMPARE(bytesOf(free), whole);
        QVERIFY(QFile::remove(free));
    }
    if (present)
        QVERIFY(writeBytes(m_path, old));
    SettingsStore settings(m_path);

    const std::optional<QString> failure = writeLimited(settings, values, limit);

    QVERIFY2(failure, "the write was reported as done");
    QVERIFY2(failure->contains(u"нет места"_s), qPrintable(*failure));
    QCOMPARE(QFileInfo::exists(m_path), present);
    if (present)
        QCOMPARE(bytesOf(m_path), old);
    QCOMPARE(entriesOf(m_folder->filePath(u"Miv"_s)), present ? QStringList{u"Miv.conf"_s} : QStringList());
    // The store still answers with what the file holds.
    QCOMPARE(settings.read(startup, u"Kurs"_s), present ? u"30"_s : QString());
    QCOMPARE(settings.read(startup, u"BPath"_s), present ? u"/old/path"_s : QString());
#else
    QSKIP("needs a file size limit");
#endif
}

// A save takes no lock that another user could hold, and makes nothing outside
// the settings folder, as in memory folders that others could fill.
void tst_SettingsStore::saveTakesNoLockAndNothingElsewhere()
{
#ifdef Q_OS_UNIX
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const Environment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const Environment temporary("TMPDIR", QFile::encodeName(runtime.path()));
    QVERIFY(writeBytes(m_path, "[Startup]\nKurs=30\n"));
    // Another open of each, as another process would hold it.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY);
    const int file = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
    const auto unlock = qScopeGuard([=] {
        ::close(folder);
        ::close(file);
    });
    QCOMPARE(::flock(folder, LOCK_EX), 0);
    QCOMPARE(::flock(file, LOCK_EX), 0);

    SettingsStore settings(m_path);
    settings.write(startup, {{u"Kurs"_s, u"31"_s}});

    QCOMPARE(reread({{u"Kurs"_s, QString()}}), (Reads{{u"Kurs"_s, u"31"_s}}));
    QCOMPARE(entriesOf(runtime.path()), QStringList());
#else
    QSKIP("locks and runtime folders are Unix's");
#endif
}

void tst_SettingsStore::twoWindowsKeepEachOthersChanges_data()
{
    QTest::addColumn<Values>("first"); // what the window closed first changed
    QTest::addColumn<Values>("last"); // what the one closed last changed
    QTest::addColumn<QByteArray>("file"); // what the file then holds

    QTest::newRow("one the browser, the other the rate")
        << Values{{u"Browser"_s, u"2"_s}, {u"BPath"_s, u"/opt/b"_s}} << Values{{u"Kurs"_s, u"32"_s}}
        << QByteArray("[Startup]\nKurs=32\nBeep=0\nBrowser=2\nBPath=/opt/b\n");
    QTest::newRow("both the rate: the later close wins")
        << Values{{u"Kurs"_s, u"31"_s}} << Values{{u"Kurs"_s, u"32"_s}}
        << QByteArray("[Startup]\nKurs=32\nBeep=0\nBrowser=0\nBPath=\n");
    QTest::newRow("the later one changed nothing") << Values{{u"Kurs"_s, u"31"_s}, {u"Beep"_s, u"1"_s}} << Values{}
                                                   << QByteArray("[Startup]\nKurs=31\nBeep=1\nBrowser=0\nBPath=\n");
}

void tst_SettingsStore::twoWindowsKeepEachOthersChanges()
{
    QFETCH(const Values, first);
    QFETCH(const Values, last);
    QFETCH(const QByteArray, file);

    QVERIFY(writeBytes(m_path, "[Startup]\nKurs=30\nBeep=0\nBrowser=0\nBPath=\n"));
    SettingsStore earlier(m_path);
    SettingsStore later(m_path);
    earlier.write(startup, first);
    later.write(startup, last);

    QCOMPARE(bytesOf(m_path), file);
}

// Another user, for root to hand folders and files to: nobody's account.
constexpr uid_t someoneElse = 65534;

enum class Path {
    OthersMayWrite, // a folder on the way that others may write
    GroupMayWrite,
    StickyOwnEntry, // a sticky folder that all may write, the entry under it the user's
    StickyOthersEntry,
    OthersFolder, // a folder on the way belongs to another user
    LinkToOthersFolder, // the settings folder a link, owned by the user, to another user's folder
    OthersLink, // the settings folder a link of another user's
    DotDotThroughLink, // "link/.." in the path: where the kernel goes, not where the text points
    DotDotIntoOthersFolder,
    OthersFile,
    LinkToOthersFile,
};
Q_DECLARE_METATYPE(Path)

void tst_SettingsStore::pathRule_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("needsRoot"); // to hand something to another user
    QTest::addColumn<QString>("reason"); // empty where the store is used

    QTest::newRow("a folder others may write") << Path::OthersMayWrite << false << u"могут писать другие"_s;
    QTest::newRow("a folder its group may write") << Path::GroupMayWrite << false << u"могут писать другие"_s;
    QTest::newRow("a sticky shared folder, the user's entry in it") << Path::StickyOwnEntry << false << QString();
    QTest::newRow("a sticky shared folder, another's entry in it")
        << Path::StickyOthersEntry << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("another user's folder on the way")
        << Path::OthersFolder << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("a link to another user's folder")
        << Path::LinkToOthersFolder << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("another user's link") << Path::OthersLink << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("\"..\" after a link") << Path::DotDotThroughLink << false << QString();
    QTest::newRow("\"..\" after a link, into another user's folder")
        << Path::DotDotIntoOthersFolder << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("another user's file") << Path::OthersFile << true << u"принадлежит другому пользователю"_s;
    QTest::newRow("a link to another user's file")
        << Path::LinkToOthersFile << true << u"принадлежит другому пользователю"_s;
}

// Every folder from "/" to the file, each link followed on the way and the file
// itself: only the user's own or root's, and none that others may change.
void tst_SettingsStore::pathRule()
{
    QFETCH(Path, path);
    QFETCH(bool, needsRoot);
    QFETCH(QString, reason);

    if (needsRoot && ::geteuid() != 0)
        QSKIP("handing a file to another user needs root");
    const QByteArray base = QFile::encodeName(m_folder->path());
    const auto make = [](const QByteArray& folder, mode_t mode, uid_t owner) {
        return ::mkdir(folder.constData(), 0700) == 0 && ::chmod(folder.constData(), mode) == 0
            && ::lchown(folder.constData(), owner, gid_t(-1)) == 0;
    };
    const QByteArray file = "[Startup]\nKurs=30\n";
    const uid_t me = ::geteuid();
    QByteArray store; // the path the store is given
    QByteArray where; // the file the kernel finds there
    switch (path) {
    case Path::OthersMayWrite:
    case Path::GroupMayWrite:
    case Path::StickyOwnEntry:
    case Path::StickyOthersEntry:
        QVERIFY(make(base + "/shared",
                     path == Path::OthersMayWrite      ? 0777
                         : path == Path::GroupMayWrite ? 0770
                                                       : 01777,
                     me));
        QVERIFY(make(base + "/shared/Miv", 0700, path == Path::StickyOthersEntry ? someoneElse : me));
        where = base + "/shared/Miv/Miv.conf";
        break;
    case Path::OthersFolder:
        QVERIFY(make(base + "/theirs", 0755, someoneElse));
        QVERIFY(make(base + "/theirs/Miv", 0700, me));
        where = base + "/theirs/Miv/Miv.conf";
        break;
    case Path::LinkToOthersFolder:
    case Path::OthersLink:
        QVERIFY(make(base + "/theirs", 0755, path == Path::OthersLink ? me : someoneElse));
        QCOMPARE(::symlink((base + "/theirs").constData(), (base + "/link").constData()), 0);
        QCOMPARE(::lchown((base + "/link").constData(), path == Path::OthersLink ? someoneElse : me, gid_t(-1)), 0);
        store = base + "/link/Miv.conf";
        where = base + "/theirs/Miv.conf";
        break;
    case Path::DotDotThroughLink:
    case Path::DotDotIntoOthersFolder:
        // link leads to theirs/deep, so link/.. is theirs, not the folder that holds the link.
        QVERIFY(make(base + "/theirs", 0755, path == Path::DotDotIntoOthersFolder ? someoneElse : me));
        QVERIFY(make(base + "/theirs/deep", 0755, me));
        QVERIFY(make(base + "/theirs/Miv", 0700, me));
        QCOMPARE(::symlink((base + "/theirs/deep").constData(), (base + "/link").constData()), 0);
        QVERIFY(writeBytes(m_path, "[Startup]\nKurs=99\n")); // where the text would point
        store = base + "/link/../Miv/Miv.conf";
        where = base + "/theirs/Miv/Miv.conf";
        break;
    case Path::OthersFile:
        where = QFile::encodeName(m_path);
        break;
    case Path::LinkToOthersFile:
        QVERIFY(make(base + "/theirs", 0755, me));
        where = base + "/theirs/Miv.conf";
        store = QFile::encodeName(m_path);
        QCOMPARE(::symlink(where.constData(), store.constData()), 0);
        break;
    }
    if (store.isEmpty())
        store = where;
    QVERIFY(writeBytes(QFile::decodeName(where), file));
    if (path == Path::OthersFile || path == Path::LinkToOthersFile)
        QCOMPARE(::chown(where.constData(), someoneElse, gid_t(-1)), 0);
    const QByteArray before = bytesOf(QFile::decodeName(where));

    SettingsStore settings(QFile::decodeName(store));
    const QString read = settings.read(startup, u"Kurs"_s);
    std::optional<QString> failure;
    try {
        settings.write(startup, {{u"Kurs"_s, u"31"_s}});
    } catch (const Failure& caught) {
        failure = caught.reason();
    }

    if (reason.isEmpty()) {
        QCOMPARE(read, u"30"_s);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(bytesOf(QFile::decodeName(where)), QByteArray("[Startup]\nKurs=31\n"));
    } else {
        QCOMPARE(read, QString());
        QVERIFY2(failure && failure->contains(reason), qPrintable(failure.value_or(u"(no failure)"_s)));
        QCOMPARE(bytesOf(QFile::decodeName(where)), before);
    }
    if (path == Path::DotDotThroughLink || path == Path::DotDotIntoOthersFolder)
        QCOMPARE(bytesOf(m_path), QByteArray("[Startup]\nKurs=99\n"));
}

// A folder on the way swapped for a link after the store was made, as another
// process of the user's could: the save goes to the folder that was checked,
// never through the link, and its file keeps the old file's access.
void tst_SettingsStore::writeGoesWhereTheCheckWas()
{
    QVERIFY(writeBytes(m_path, "[Startup]\nKurs=30\n"));
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString elsewhere = m_folder->filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(writeBytes(elsewhere + u"/Miv.conf"_s, "[Startup]\nKurs=77\n"));
    SettingsStore settings(m_path);

    const QString moved = m_folder->filePath(u"moved"_s);
    QVERIFY(QFile::rename(m_folder->filePath(u"Miv"_s), moved));
    QVERIFY(QFile::link(elsewhere, m_folder->filePath(u"Miv"_s)));
    settings.write(startup, {{u"Beep"_s, u"0"_s}});

    QCOMPARE(bytesOf(elsewhere + u"/Miv.conf"_s), QByteArray("[Startup]\nKurs=77\n"));
    QCOMPARE(bytesOf(moved + u"/Miv.conf"_s), QByteArray("[Startup]\nKurs=30\nBeep=0\n"));
    struct stat facts = {};
    QCOMPARE(::stat(QFile::encodeName(moved + u"/Miv.conf"_s).constData(), &facts), 0);
    QCOMPARE(facts.st_mode & 0777, mode_t(0640));
}

void tst_SettingsStore::nativeStoreIsTheXdgFile()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const Environment config("XDG_CONFIG_HOME", QFile::encodeName(m_folder->filePath(u"config"_s)));
    const QString application = u"MivSettingsStoreTest"_s;
    const QString folder = m_folder->filePath(u"config/"_s + application);
    const QString expected = folder + u'/' + application + u".conf"_s;

    SettingsStore settings(NativeStore{application});
    QCOMPARE(settings.place(), u"Файл настроек: "_s + expected);
    settings.write(startup, {{u"Kurs"_s, u"31"_s}, {u"Beep"_s, u"0"_s}});

    QCOMPARE(bytesOf(expected), QByteArray("[Startup]\nKurs=31\nBeep=0\n"));
    QCOMPARE(entriesOf(folder), QStringList{application + u".conf"_s});
    // What Miv makes is the user's alone.
    const auto mode = [](const QString& path) {
        struct stat facts = {};
        return ::stat(QFile::encodeName(path).constData(), &facts) == 0 ? int(facts.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(m_folder->filePath(u"config"_s)), 0700);
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(expected), 0600);
#else
    QSKIP("the native store is no INI file here");
#endif
}

// A key missing from the user's file is missing: it is not taken from the
// organisation's file beside its folder, nor from a system-wide one.
void tst_SettingsStore::nativeStoreHasNoFallbacks()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const Environment config("XDG_CONFIG_HOME", QFile::encodeName(m_folder->path()));
    const QString application = u"MivFallbackTest"_s;
    const QString own = m_folder->filePath(application + u'/' + application + u".conf"_s);
    const QString organisations = m_folder->filePath(application + u".conf"_s);
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    QVERIFY(writeBytes(own, "[Startup]\nBeep=0\n"));
    QVERIFY(writeBytes(organisations, "[Startup]\nKurs=99\nBeep=2\n"));

    const SettingsStore settings(NativeStore{application});
    QCOMPARE(settings.read(startup, u"Beep"_s), u"0"_s);
    QCOMPARE(settings.read(startup, u"Kurs"_s), QString());
#else
    QSKIP("the native store is no INI file here");
#endif
}

void tst_SettingsStore::nativeStoreLocation_data()
{
    QTest::addColumn<QByteArray>("config"); // $XDG_CONFIG_HOME; null: unset
    QTest::addColumn<QByteArray>("home"); // $HOME; null: unset
    QTest::addColumn<QString>("expected"); // the folder of Miv's folder; "passwd": the account's home's .config

    QTest::newRow("an absolute config folder")
        << QByteArray("/srv/config") << QByteArray("/home/u") << u"/srv/config"_s;
    // A relative one would be taken from the working folder.
    QTest::newRow("a relative config folder is ignored")
        << QByteArray("cfg") << QByteArray("/home/u") << u"/home/u/.config"_s;
    QTest::newRow("an empty config folder") << QByteArray("") << QByteArray("/home/u") << u"/home/u/.config"_s;
    // Without HOME, not /.config at the root of the file system.
    QTest::newRow("no home") << QByteArray() << QByteArray() << u"passwd"_s;
    QTest::newRow("a relative home") << QByteArray() << QByteArray("home") << u"passwd"_s;
}

void tst_SettingsStore::nativeStoreLocation()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);

    if (expected == u"passwd") {
        const passwd* account = ::getpwuid(::geteuid());
        if (!account)
            QSKIP("the user has no account");
        expected = QFile::decodeName(account->pw_dir) + u"/.config"_s;
    }
    const Environment configFolder("XDG_CONFIG_HOME", config.isNull() ? std::nullopt : std::optional(config));
    const Environment homeFolder("HOME", home.isNull() ? std::nullopt : std::optional(home));

    const SettingsStore settings(NativeStore{u"MivLocationTest"_s});
    QCOMPARE(settings.place(), u"Файл настроек: "_s + expected + u"/MivLocationTest/MivLocationTest.conf"_s);
#else
    QSKIP("the native store is no INI file here");
#endif
}

// A config folder whose name is not UTF-8 is neither read nor written, and no folder is made beside it.
void tst_SettingsStore::unrepresentableFolderIsNotUsed()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray config = QFile::encodeName(m_folder->path()) + "/caf\xE9";
    const QByteArray file = config + "/MivNameTest/MivNameTest.conf";
    // QTemporaryDir cannot remove what it cannot name.
    const auto remove = qScopeGuard([&] {
        ::unlink(file.constData());
        ::rmdir((config + "/MivNameTest").constData());
        ::rmdir(config.constData());
    });
    QCOMPARE(::mkdir(config.constData(), 0700), 0);
    QCOMPARE(::mkdir((config + "/MivNameTest").constData(), 0700), 0);
    {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "[Startup]\nKurs=30\n", 18), ssize_t(18));
        ::close(fd);
    }
    const Environment configFolder("XDG_CONFIG_HOME", config);
    const QStringList before = entriesOf(m_folder->path());

    SettingsStore settings(NativeStore{u"MivNameTest"_s});
    QCOMPARE(settings.read(startup, u"Kurs"_s), QString());
    try {
        settings.write(startup, {{u"Kurs"_s, u"31"_s}});
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(u"не в кодировке UTF-8"_s), qPrintable(failure.reason()));
    }
    QCOMPARE(entriesOf(m_folder->path()), before);
#else
    QSKIP("the native store is no INI file here");
#endif
}

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
