// The real settings store when the disk or the folders around it let it down:
// the window still builds from what can be read, a save that cannot be made
// fails where the window records it for the report to the user, and what was
// already stored is never truncated or half-written.

#include "app/form1.h"
#include "app/controls.h"
#include "platform/qtplatform.h"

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

namespace {

// What an earlier run saved.
const QByteArray oldStore = "[Startup]\nBPath=/usr/bin/firefox\nBeep=0\nBrowser=2\nKurs=31\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

// Fills the file system that holds `folder` to the last byte.
bool fillDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i)
        full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
    // Whatever a last short write left, no byte more fits.
    while (!full)
        full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return true;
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
    void changeEverything(Form1& form);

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
    QFile::setPermissions(m_folder->filePath(QStringLiteral("store")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_folder.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString tst_StoreFaults::mountSmallDisk(const QString& options)
{
    const QString point = m_folder->filePath(QStringLiteral("disk"));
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
void tst_StoreFaults::changeEverything(Form1& form)
{
    form.txtK->setText(QStringLiteral("27"));
    setCheckValue(form.Check1, 1);
    form.Option1->setChecked(true);
    setCheckValue(form.Check2, 1);
    form.Text1->setText(QStringLiteral("/opt/browser"));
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
        QVERIFY(writeFile(folder, oldStore));
        break;
    case Fault::FileIsAFolder:
        QVERIFY(QDir().mkpath(store));
        QVERIFY(writeFile(store + QStringLiteral("/keep"), oldStore));
        break;
    case Fault::FileBecomesAFolder:
        QVERIFY(writeFile(store, oldStore));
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
        QVERIFY(writeFile(store + QStringLiteral("/keep"), oldStore));
    }
    changeEverything(*form);
    form->close();
    QVERIFY(form->isUnloaded());
    QVERIFY2(form->unloadFailure().has_value(), "the save was reported as done");
    form.reset();

    // What stood where the store should be is untouched.
    if (fault == Fault::FolderIsAFile)
        QCOMPARE(contents(folder), oldStore);
    else
        QCOMPARE(contents(store + QStringLiteral("/keep")), oldStore);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
             fault == Fault::FolderIsAFile ? 0 : 1);
}

void tst_StoreFaults::fullDisk_data()
{
    QTest::addColumn<bool>("stored"); // false: the first run, no store yet

    QTest::newRow("a store from an earlier run") << true;
    QTest::newRow("no store yet") << false;
}

void tst_StoreFaults::fullDisk()
{
    QFETCH(bool, stored);

    const QString disk = mountSmallDisk(QStringLiteral("size=16k,mode=0700"));
    if (disk.isEmpty())
        QSKIP("mounting a small file system needs root");
    const QString store = disk + QStringLiteral("/Miv.conf");
    if (stored)
        QVERIFY(writeFile(store, oldStore));
    QVERIFY(fillDisk(disk));

    {
        QtPlatform platform(store);
        Form1 form(platform);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.txtK->text(), stored ? QStringLiteral("31") : QStringLiteral("25"));
        QCOMPARE(form.Option2->isChecked(), stored);
        changeEverything(form);
        form.close();
        QVERIFY2(form.unloadFailure().has_value(), "the save was reported as done");
    }
    // The old store is whole, not cut short or emptied, and no half-written copy is left behind.
    if (stored)
        QCOMPARE(contents(store), oldStore);
    else
        QVERIFY(!QFile::exists(store));
    QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("filler"));
    QCOMPARE(left, stored ? QStringList{QStringLiteral("Miv.conf")} : QStringList());

    // Once there is room again, the next close saves.
    QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
    {
        QtPlatform platform(store);
        Form1 form(platform);
        changeEverything(form);
        form.close();
        QVERIFY2(!form.unloadFailure(), qPrintable(form.unloadFailure().value_or(QString())));
    }
    QtPlatform platform(store);
    const Form1 form(platform);
    QCOMPARE(form.txtK->text(), QStringLiteral("27"));
    QCOMPARE(form.Text1->text(), QStringLiteral("/opt/browser"));
}

void tst_StoreFaults::becomesReadOnlyAfterLoading()
{
    // Root writes through file permissions, so for root the disk itself goes read-only.
    const bool root = ::geteuid() == 0;
    const QString folder = root ? mountSmallDisk(QStringLiteral("size=64k,mode=0700"))
                                : m_folder->filePath(QStringLiteral("store"));
    if (folder.isEmpty())
        QSKIP("root cannot be kept from writing without mounting a file system");
    QVERIFY(QDir().mkpath(folder));
    const QString store = folder + QStringLiteral("/Miv.conf");
    QVERIFY(writeFile(store, oldStore));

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
    QCOMPARE(contents(store), oldStore);
}

QTEST_MAIN(tst_StoreFaults)
#include "tst_storefaults.moc"
