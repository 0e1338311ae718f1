// The real settings store when the disk or the folders around it let it down:
// the window still builds from what can be read, a save that cannot be made
// fails where the window records it for the report to the user, and what was
// already stored is never truncated or half-written.

#include "form1.h"
#include "qtplatform.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace miv;
using test::bytesOf;
using test::writeBytes;

namespace {

// What an earlier run saved.
const QByteArray oldStore = "[Startup]\nBPath=/usr/bin/firefox\nBeep=0\nBrowser=2\nKurs=31\n";

// Fills the file system that holds `folder` to the last byte, then gives back `room` bytes.
bool fillDisk(const QString& folder, qint64 room)
{
    const int fd
        = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i)
        full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
    // Whatever a last short write left, no byte more fits.
    while (!full)
        full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const bool ok = size >= room && ::ftruncate(fd, size - room) == 0;
    ::close(fd);
    return ok;
}

} // namespace

class tst_StoreFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unusableStore_data();
    void unusableStore();
    void fullDisk_data();
    void fullDisk();
    void becomesReadOnlyAfterLoading();

private:
    // A small file system of its own under the temporary folder, or an empty text where mounting is not allowed.
    QString mountSmallDisk(const QString& options);
    void changeEverything(Form1& form, const QString& path = QStringLiteral("/opt/browser"));

    std::unique_ptr<QTemporaryDir> m_folder;
    QStringList m_mounts;
};

void tst_StoreFaults::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void tst_StoreFaults::cleanup()
{
    for (const QString& mount : std::as_const(m_mounts))
        ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
    m_mounts.clear();
    // Leave nothing read-only behind that would keep the folder from being removed.
    QFile::setPermissions(m_folder->filePath(QStringLiteral("store")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_folder.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString tst_StoreFaults::mountSmallDisk(const QString& options)
{
    QString point = m_folder->filePath(QStringLiteral("disk"));
    if (!QDir().mkpath(point))
        return {};
    if (::mount("miv-test", QFile::encodeName(point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.toLatin1().constData())
        != 0)
        return {};
    m_mounts.append(point);
    return point;
}

// The user changes every value that a save writes.
void tst_StoreFaults::changeEverything(Form1& form, const QString& path)
{
    form.txtK->setText(QStringLiteral("27"));
    setCheckValue(form.Check1, 1);
    form.Option1->setChecked(true);
    setCheckValue(form.Check2, 1);
    form.Text1->setText(path);
}

enum class Fault {
    FolderIsAFile,
    FileIsAFolder,
    FileBecomesAFolder,
};
Q_DECLARE_METATYPE(Fault)

void tst_StoreFaults::unusableStore_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("loadedRate");

    QTest::newRow("the store's folder is a regular file") << Fault::FolderIsAFile << "25";
    QTest::newRow("the store file is a folder") << Fault::FileIsAFolder << "25";
    QTest::newRow("the store file is replaced by a folder after loading") << Fault::FileBecomesAFolder << "31";
}

void tst_StoreFaults::unusableStore()
{
    QFETCH(Fault, fault);
    QFETCH(QString, loadedRate);

    const QString folder = m_folder->filePath(QStringLiteral("Miv"));
    const QString store = folder + QStringLiteral("/Miv.conf");
    QVERIFY(QDir().mkpath(folder));
    switch (fault) {
    case Fault::FolderIsAFile:
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeBytes(folder, oldStore));
        break;
    case Fault::FileIsAFolder:
        QVERIFY(QDir().mkpath(store));
        QVERIFY(writeBytes(store + QStringLiteral("/keep"), oldStore));
        break;
    case Fault::FileBecomesAFolder:
        QVERIFY(writeBytes(store, oldStore));
        break;
    }

    QtPlatform platform(store);
    auto form = std::make_unique<Form1>(platform);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->txtK->text(), loadedRate);

    if (fault == Fault::FileBecomesAFolder) {
        QVERIFY(QFile::remove(store));
        QVERIFY(QDir().mkpath(store));
        QVERIFY(writeBytes(store + QStringLiteral("/keep"), oldStore));
    }
    changeEverything(*form);
    form->close();
    QVERIFY(form->isUnloaded());
    QVERIFY2(form->unloadFailure().has_value(), "the save was reported as done");
    form.reset();

    // What stood where the store should be is untouched.
    if (fault == Fault::FolderIsAFile)
        QCOMPARE(bytesOf(folder), oldStore);
    else
        QCOMPARE(bytesOf(store + QStringLiteral("/keep")), oldStore);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
             fault == Fault::FolderIsAFile ? 0 : 1);
}

void tst_StoreFaults::fullDisk_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: the first run, no store yet
    QTest::addColumn<qint64>("room"); // bytes left free on the disk
    QTest::addColumn<QString>("path"); // what the user leaves in Text1

    const QString longPath = QStringLiteral("/opt/") + QString(24000, u'p');
    QTest::newRow("a full disk, a store from an earlier run") << oldStore << qint64(0) << "/opt/browser";
    QTest::newRow("a full disk, no store yet") << QByteArray() << qint64(0) << "/opt/browser";
    // A lock file fits, and the start of the new store; the rest does not. Regression: QSettings
    // committed the store cut short and reported no error, so the save passed for done.
    QTest::newRow("room for part of the new store")
        << QByteArray("[Startup]\nBPath=/opt/" + QByteArray(12000, 'q') + "\nBeep=0\nBrowser=1\nKurs=31\n")
        << qint64(8192) << longPath;
}

void tst_StoreFaults::fullDisk()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint64, room);
    QFETCH(QString, path);

    const QString disk = mountSmallDisk(QStringLiteral("size=64k,mode=0700"));
    if (disk.isEmpty())
        QSKIP("mounting a small file system needs root");
    const QString store = disk + QStringLiteral("/Miv.conf");
    if (!stored.isEmpty())
        QVERIFY(writeBytes(store, stored));
    QVERIFY(fillDisk(disk, room));

    {
        QtPlatform platform(store);
        Form1 form(platform);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.txtK->text(), stored.isEmpty() ? QStringLiteral("25") : QStringLiteral("31"));
        changeEverything(form, path);
        form.close();
        QVERIFY2(form.unloadFailure().has_value(), "the save was reported as done");
    }
    // The old store is whole, not cut short or emptied, and no half-written copy is left behind.
    if (stored.isEmpty())
        QVERIFY(!QFile::exists(store));
    else
        QCOMPARE(bytesOf(store), stored);
    QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("filler"));
    QCOMPARE(left, stored.isEmpty() ? QStringList() : QStringList{QStringLiteral("Miv.conf")});

    // Once there is room again, the next close saves.
    QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
    {
        QtPlatform platform(store);
        Form1 form(platform);
        changeEverything(form, path);
        form.close();
        QVERIFY2(!form.unloadFailure(), qPrintable(form.unloadFailure().value_or(QString())));
    }
    QtPlatform platform(store);
    const Form1 form(platform);
    QCOMPARE(form.txtK->text(), QStringLiteral("27"));
    QCOMPARE(form.Text1->text(), path);
}

void tst_StoreFaults::becomesReadOnlyAfterLoading()
{
    // Root writes through file permissions, so for root the disk itself goes read-only.
    const bool root = ::geteuid() == 0;
    const QString folder
        = root ? mountSmallDisk(QStringLiteral("size=64k,mode=0700")) : m_folder->filePath(QStringLiteral("store"));
    if (folder.isEmpty())
        QSKIP("root cannot be kept from writing without mounting a file system");
    QVERIFY(QDir().mkpath(folder));
    const QString store = folder + QStringLiteral("/Miv.conf");
    QVERIFY(writeBytes(store, oldStore));

    QtPlatform platform(store);
    auto form = std::make_unique<Form1>(platform);
    QCOMPARE(form->txtK->text(), QStringLiteral("31"));

    if (root) {
        QCOMPARE(::mount("miv-test", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    } else {
        QVERIFY(QFile::setPermissions(store, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    changeEverything(*form);
    form->close();
    QVERIFY2(form->unloadFailure().has_value(), "the save was reported as done");
    form.reset();
    QCOMPARE(bytesOf(store), oldStore);
}

QTEST_MAIN(tst_StoreFaults)
#include "tst_storefaults.moc"
