// The settings store when the disk under it lets it down, made with small file
// systems of the test's own: a save that cannot be made is told, in words the
// user can act on, and what was already stored is never cut short or emptied.

#include "coresupport.h"
#include "failure.h"
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace miv;
using namespace Qt::StringLiterals;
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
    void fullDisk_data();
    void fullDisk();
    void becomesReadOnlyAfterLoading();

private:
    // A small file system of its own under the temporary folder, or an empty text where mounting is not allowed.
    QString mountSmallDisk(const QString& options);

    std::unique_ptr<QTemporaryDir> m_folder;
    QStringList m_mounts;
};

// What a window that changed every value stores.
SettingValues everything(const QString& path)
{
    return {{u"Beep"_s, u"1"_s}, {u"Kurs"_s, u"27"_s}, {u"Browser"_s, u"1"_s}, {u"BPath"_s, path}};
}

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
    QFile::setPermissions(m_folder->filePath(u"store"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_folder.reset();
}

QString tst_StoreFaults::mountSmallDisk(const QString& options)
{
    QString point = m_folder->filePath(u"disk"_s);
    if (!QDir().mkpath(point))
        return {};
    if (::mount("miv-test", QFile::encodeName(point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.toLatin1().constData())
        != 0)
        return {};
    m_mounts.append(point);
    return point;
}

void tst_StoreFaults::fullDisk_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: the first run, no store yet
    QTest::addColumn<qint64>("room"); // bytes left free on the disk
    QTest::addColumn<QString>("path"); // the browser path saved

    const QString longPath = u"/opt/"_s + QString(24000, u'p');
    QTest::newRow("a full disk, a store from an earlier run") << oldStore << qint64(0) << u"/opt/browser"_s;
    QTest::newRow("a full disk, no store yet") << QByteArray() << qint64(0) << u"/opt/browser"_s;
    // The start of the new file fits, the rest does not.
    QTest::newRow("room for part of the new store")
        << QByteArray("[Startup]\nBPath=/opt/" + QByteArray(12000, 'q') + "\nBeep=0\nBrowser=1\nKurs=31\n")
        << qint64(8192) << longPath;
}

void tst_StoreFaults::fullDisk()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint64, room);
    QFETCH(QString, path);

    const QString disk = mountSmallDisk(u"size=64k,mode=0700"_s);
    if (disk.isEmpty())
        QSKIP("mounting a small file system needs root");
    const QString store = disk + u"/Miv.conf"_s;
    if (!stored.isEmpty())
        QVERIFY(writeBytes(store, stored));
    QVERIFY(fillDisk(disk, room));

    {
        SettingsStore settings(store);
        QCOMPARE(settings.read(u"Startup"_s, u"Kurs"_s), stored.isEmpty() ? QString() : u"31"_s);
        try {
            settings.write(u"Startup"_s, everything(path));
            QFAIL("the write was reported as done");
        } catch (const Failure& failure) {
            QVERIFY2(failure.reason().contains(u"нет места"_s), qPrintable(failure.reason()));
        }
    }
    // The old store is whole, not cut short or emptied, and no half-written copy is left behind.
    if (stored.isEmpty())
        QVERIFY(!QFile::exists(store));
    else
        QCOMPARE(bytesOf(store), stored);
    QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(u"filler"_s);
    QCOMPARE(left, stored.isEmpty() ? QStringList() : QStringList{u"Miv.conf"_s});

    // Once there is room again, the next save lands.
    QVERIFY(QFile::remove(disk + u"/filler"_s));
    SettingsStore(store).write(u"Startup"_s, everything(path));
    const SettingsStore again(store);
    QCOMPARE(again.read(u"Startup"_s, u"Kurs"_s), u"27"_s);
    QCOMPARE(again.read(u"Startup"_s, u"BPath"_s), path);
}

void tst_StoreFaults::becomesReadOnlyAfterLoading()
{
    // Root writes through file permissions, so for root the disk itself goes read-only.
    const bool root = ::geteuid() == 0;
    const QString folder = root ? mountSmallDisk(u"size=64k,mode=0700"_s) : m_folder->filePath(u"store"_s);
    if (folder.isEmpty())
        QSKIP("root cannot be kept from writing without mounting a file system");
    QVERIFY(QDir().mkpath(folder));
    const QString store = folder + u"/Miv.conf"_s;
    QVERIFY(writeBytes(store, oldStore));

    SettingsStore settings(store);
    QCOMPARE(settings.read(u"Startup"_s, u"Kurs"_s), u"31"_s);
    if (root) {
        QCOMPARE(::mount("miv-test", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    } else {
        QVERIFY(QFile::setPermissions(store, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    try {
        settings.write(u"Startup"_s, everything(u"/opt/browser"_s));
        QFAIL("the write was reported as done");
    } catch (const Failure& failure) {
        QVERIFY2(failure.reason().contains(root ? u"только для чтения"_s : u"Нет прав на запись"_s),
                 qPrintable(failure.reason()));
    }
    QCOMPARE(bytesOf(store), oldStore);
}

QTEST_GUILESS_MAIN(tst_StoreFaults)
#include "tst_storefaults.moc"
