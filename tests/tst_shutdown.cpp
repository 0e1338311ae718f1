#include "displaylosswatch.h"
#include "fakeplatform.h"
#include "form1.h"
#include "qtplatform.h"
#include "shell.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

using namespace miv;
using namespace Qt::StringLiterals;
using test::bytesOf;

Q_DECLARE_METATYPE(CloseOrigin)

namespace {

// Whether the process has its own handler for the signal yet, as the kernel tells.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1) & 1);
        }
    }
    return false;
}

} // namespace

class tst_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportsSettingsLoss_data();
    void reportsSettingsLoss();
    void signalSavesAndEnds_data();
    void signalSavesAndEnds();
    void signalWithUnwritableStore();
    void userCloseWithUnwritableStore();
    void signalEndsTheRunWhileABoxIsOpen();
    void killDuringSaveLeavesOneWholeSet();
    void displayLossSavesOnce_data();
    void displayLossSavesOnce();

private:
    // Miv as the user starts it, with its settings and runtime folders in m_home.
    // Miv itself, or with `changes` (a rate and a path) miv_changed, whose window has something to save.
    void startMiv(QProcess& miv, const QStringList& changes = {});
    void stop(QProcess& miv, int signalNumber);

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_settingsFile;
};

void tst_Shutdown::init()
{
    // On a memory file system where there is one, as a runtime folder usually is.
    const QDir memory(u"/dev/shm"_s);
    m_home = memory.exists() ? std::make_unique<QTemporaryDir>(memory.filePath(u"tst_shutdown-XXXXXX"_s))
                             : std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir(m_home->path()).mkdir(u"config"_s));
    QVERIFY(QDir(m_home->path()).mkdir(u"runtime"_s));
    QVERIFY(
        QFile::setPermissions(m_home->filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_settingsFile = m_home->filePath(u"config/Miv/Miv.conf"_s);
}

void tst_Shutdown::cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

void tst_Shutdown::reportsSettingsLoss_data()
{
    QTest::addColumn<CloseOrigin>("origin");
    QTest::addColumn<bool>("box");

    QTest::newRow("the user closed the window") << CloseOrigin::User << true;
    QTest::newRow("a signal closed it") << CloseOrigin::Signal << false;
    QTest::newRow("the session ended") << CloseOrigin::SessionEnd << false;
    QTest::newRow("the display went") << CloseOrigin::DisplayLoss << false;
}

void tst_Shutdown::reportsSettingsLoss()
{
    QFETCH(CloseOrigin, origin);
    QFETCH(bool, box);

    test::FakePlatform fake;
    QString errors;
    QTextStream stream(&errors);
    // A line end in a folder's name stays out of the report's one line.
    const QString place = u"Файл настроек: /home/пользователь/new\nline/.config/Miv/Miv.conf"_s;
    const QString shownPlace = u"Файл настроек: /home/пользователь/new\\x0aline/.config/Miv/Miv.conf"_s;

    const int status = reportSettingsLoss(fake, place, u"На диске нет места."_s, origin, stream);

    QVERIFY(status != 0);
    stream.flush();
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY(errors.endsWith(u'\n'));
    QVERIFY2(errors.contains(shownPlace) && errors.contains(u"На диске нет места."_s), qPrintable(errors));
    QCOMPARE(fake.messageBoxes.size(), box ? 1 : 0);
    if (box) {
        const test::FakePlatform::MessageBox& shown = fake.messageBoxes.first();
        QCOMPARE(shown.style, MessageStyle::Stop);
        QVERIFY(!shown.title);
        QVERIFY2(shown.text.startsWith(u"Не удалось сохранить настройки."_s), qPrintable(shown.text));
        QCOMPARE(shown.text, u"Не удалось сохранить настройки.\rНа диске нет места.\r"_s + shownPlace);
        QVERIFY(!shown.text.contains(u'\n'));
    }
    QVERIFY(fake.writes.isEmpty());
}

void tst_Shutdown::startMiv(QProcess& miv, const QStringList& changes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, m_home->filePath(u"config"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_home->filePath(u"runtime"_s));
    miv.setProcessEnvironment(environment);
    miv.setProgram(changes.isEmpty() ? QStringLiteral(MIV_BINARY) : QStringLiteral(MIV_CHANGED));
    miv.setArguments(changes);
    miv.start();
    QVERIFY2(miv.waitForStarted(), qPrintable(miv.errorString()));
}

// Sends the signal once Miv handles it; before that, it would just end Miv.
void tst_Shutdown::stop(QProcess& miv, int signalNumber)
{
    QTRY_VERIFY2_WITH_TIMEOUT(catches(miv.processId(), signalNumber) || miv.state() == QProcess::NotRunning,
                              "Miv does not handle the signal", 20000);
    QVERIFY2(miv.state() == QProcess::Running, miv.readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(miv.processId()), signalNumber), 0);
    QVERIFY2(miv.waitForFinished(20000), "Miv did not end");
}

void tst_Shutdown::signalSavesAndEnds_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("before");

    const QByteArray earlier("[Startup]\nBPath=/opt/Мой браузер/run\nBeep=1\nBrowser=2\nKurs=0030\n");
    QTest::newRow("SIGTERM on the first run") << SIGTERM << QByteArray();
    QTest::newRow("SIGTERM after an earlier run") << SIGTERM << earlier;
    QTest::newRow("SIGINT") << SIGINT << earlier;
    QTest::newRow("SIGHUP") << SIGHUP << earlier;
}

void tst_Shutdown::signalSavesAndEnds()
{
#ifdef Q_OS_LINUX
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, before);

    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(m_settingsFile).absolutePath()));
        QFile file(m_settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QProcess miv;
    startMiv(miv, {u"27,5"_s, u"/opt/new browser"_s});
    stop(miv, signalNumber);

    const QByteArray errors = miv.readAllStandardError();
    QCOMPARE(miv.exitStatus(), QProcess::NormalExit);
    QVERIFY2(miv.exitCode() == 0, errors.constData());
    QVERIFY2(errors.isEmpty(), errors.constData());
    QSettings saved(m_settingsFile, QSettings::IniFormat);
    saved.beginGroup(u"Startup"_s);
    QCOMPARE(saved.childKeys().size(), 4);
    QCOMPARE((QStringList{saved.value(u"Beep"_s).toString(), saved.value(u"Kurs"_s).toString(),
                          saved.value(u"Browser"_s).toString(), saved.value(u"BPath"_s).toString()}),
             (QStringList{u"0"_s, u"27,5"_s, u"1"_s, u"/opt/new browser"_s}));
#else
    QSKIP("sends Unix signals and asks /proc whether they are handled");
#endif
}

void tst_Shutdown::signalWithUnwritableStore()
{
#ifdef Q_OS_LINUX
    // Root may write anywhere, but not into a folder that is a file.
    const QString notAFolder = QFileInfo(m_settingsFile).absolutePath();
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcess miv;
    startMiv(miv);
    stop(miv, SIGTERM); // a box would keep Miv from ending

    const QByteArray errors = miv.readAllStandardError();
    QCOMPARE(miv.exitStatus(), QProcess::NormalExit);
    QVERIFY2(miv.exitCode() != 0, errors.constData());
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY(errors.endsWith('\n'));
    QVERIFY2(errors.contains(m_settingsFile.toUtf8()), errors.constData());
    QVERIFY2(errors.contains("не папка"), errors.constData());
    QVERIFY(bytesOf(notAFolder).isEmpty());
#else
    QSKIP("sends Unix signals and asks /proc whether they are handled");
#endif
}

// The whole shutdown in this process: the box comes after the window is gone.
void tst_Shutdown::userCloseWithUnwritableStore()
{
    const QString notAFolder = QFileInfo(m_settingsFile).absolutePath();
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    setUpApplication(*qApp);
    QtPlatform platform(m_settingsFile);

    QPointer<Form1> window;
    QTimer::singleShot(0, qApp, [&window] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<Form1*>(widget))
                window = form;
        }
        if (window)
            window->close();
    });
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool windowGone = false;
    } box;
    const test::ModalCloser<> closer([&](QMessageBox& shown) {
        box = {shown.windowTitle(), shown.text(), shown.icon(), window.isNull()};
    });

    const int status = run(*qApp, platform);

    QVERIFY(status != 0);
    QCOMPARE(closer.closed(), 1);
    QCOMPARE(box.title, u"Miv"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(u"Не удалось сохранить настройки."_s), qPrintable(box.text));
    QVERIFY2(box.text.contains(m_settingsFile), qPrintable(box.text));
    QVERIFY(box.windowGone);
}

// A logout while the input error box is open saves the settings and ends
// the run, without waiting for someone to close the box.
void tst_Shutdown::signalEndsTheRunWhileABoxIsOpen()
{
#ifdef Q_OS_UNIX
    setUpApplication(*qApp);
    QtPlatform platform(m_settingsFile);

    QTimer::singleShot(0, qApp, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<Form1*>(widget)) {
                form->txtK->setText(u"31"_s);
                form->txtS->setText(u"abc"_s);
                form->Label4_Click(); // opens the input error box and waits for it
            }
        }
    });
    bool boxSeen = false;
    bool boxStayed = false;
    QElapsedTimer sinceSignal;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, qApp, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        if (!boxSeen) {
            boxSeen = true;
            sinceSignal.start();
            ::raise(SIGTERM);
        } else if (sinceSignal.hasExpired(10000)) {
            boxStayed = true;
            box->close();
        }
    });
    watcher.start();

    const int status = run(*qApp, platform);
    watcher.stop();

    QVERIFY(boxSeen);
    QVERIFY(!boxStayed);
    QCOMPARE(status, 0);
    // The close came while the box was open, before the handler went on.
    QSettings saved(m_settingsFile, QSettings::IniFormat);
    QCOMPARE(saved.value(u"Startup/Kurs"_s).toString(), u"31"_s);
#else
    QSKIP("raises a Unix signal");
#endif
}

// A kill during the save leaves one whole set, the old or the new, never a
// new "Beep" with the old "Kurs" or a new "Browser" with the old "BPath"; and
// it leaves no draft beside the store.
void tst_Shutdown::killDuringSaveLeavesOneWholeSet()
{
#ifdef Q_OS_LINUX
    // Every stored value comes back in another form, so the set read after a
    // kill is either this run's old one or its new one, key by key.
    const auto oldSet = [](int run) {
        return QStringList{u"01"_s, u"0%1,5"_s.arg(run), u"00"_s, u"/old/browser-%1"_s.arg(run)};
    };
    const auto newSet = [](int run) {
        return QStringList{u"0"_s, u"%1,75"_s.arg(run), u"1"_s, u"/new/browser-%1"_s.arg(run)};
    };
    const QStringList keys{u"Beep"_s, u"Kurs"_s, u"Browser"_s, u"BPath"_s};
    const auto stored = [&] {
        QSettings file(m_settingsFile, QSettings::IniFormat);
        QStringList values;
        for (const QString& key : keys)
            values << file.value(u"Startup/"_s + key).toStringList().join(u',');
        return values;
    };
    QVERIFY(QDir().mkpath(QFileInfo(m_settingsFile).absolutePath()));

    QRandomGenerator random(20261220);
    int whole[2] = {0, 0}; // old sets, new sets
    for (int run = 1; run <= 40; ++run) {
        {
            QSettings file(m_settingsFile, QSettings::IniFormat);
            for (qsizetype i = 0; i < keys.size(); ++i)
                file.setValue(u"Startup/"_s + keys[i], oldSet(run)[i]);
        }
        QCOMPARE(stored(), oldSet(run));
        QProcess miv;
        startMiv(miv, {newSet(run)[1], newSet(run)[3]});
        QTRY_VERIFY2_WITH_TIMEOUT(catches(miv.processId(), SIGTERM), "Miv does not handle SIGTERM", 20000);
        // SIGTERM starts the save; SIGKILL ends the process anywhere before, in or after
        // it, which takes well under a millisecond.
        QCOMPARE(::kill(pid_t(miv.processId()), SIGTERM), 0);
        QThread::usleep(random.bounded(1500));
        ::kill(pid_t(miv.processId()), SIGKILL);
        QVERIFY(miv.waitForFinished(20000));

        const QStringList after = stored();
        QVERIFY2(after == oldSet(run) || after == newSet(run),
                 qPrintable(u"run %1 left a mixed set: %2"_s.arg(run).arg(after.join(u" | "))));
        ++whole[after == newSet(run)];
    }
    qInfo("%d kills left the old set, %d the new one", whole[0], whole[1]);

    // The new file has no name until it is whole; QSaveFile then names it
    // Miv.conf.XXXXXX for the instant before it takes the old one's place, where
    // a kill leaves it. Nothing else is left beside the file, nor anywhere else.
    QStringList left = QDir(QFileInfo(m_settingsFile).absolutePath())
                           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY(left.removeAll(u"Miv.conf"_s) == 1);
    const QRegularExpression named(u"^Miv\\.conf\\.[A-Za-z0-9]{6}$"_s);
    for (const QString& name : std::as_const(left))
        QVERIFY2(named.match(name).hasMatch(), qPrintable(name));
    qInfo("%lld kills left the new file under its own name", qlonglong(left.size()));
    const QStringList runtime = QDir(m_home->filePath(u"runtime"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(runtime.isEmpty(), qPrintable(runtime.join(u", ")));
#else
    QSKIP("kills the program with Unix signals");
#endif
}

namespace {

QStringList* handedOn = nullptr; // what reached the handler before the watch

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (handedOn)
        handedOn->append(message);
}

} // namespace

void tst_Shutdown::displayLossSavesOnce_data()
{
    QTest::addColumn<QList<QtMsgType>>("types");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("saves");

    const QString broke = u"The X11 connection broke (error 1). Did the X11 server die?"_s;
    QTest::newRow("Qt's word that the X connection broke") << QList{QtWarningMsg} << QStringList{broke} << 1;
    QTest::newRow("said twice, saved once") << QList{QtWarningMsg, QtWarningMsg} << QStringList{broke, broke} << 1;
    QTest::newRow("another warning of the platform")
        << QList{QtWarningMsg} << QStringList{u"qt.qpa.xcb: XCB error: 3 (BadWindow)"_s} << 0;
    QTest::newRow("the words as information") << QList{QtInfoMsg} << QStringList{broke} << 0;
    QTest::newRow("the words inside another message") << QList{QtWarningMsg} << QStringList{u"miv: "_s + broke} << 0;
}

// Qt ends the program right after its warning; the watch saves while it still can, once.
void tst_Shutdown::displayLossSavesOnce()
{
    QFETCH(QList<QtMsgType>, types);
    QFETCH(QStringList, messages);
    QFETCH(int, saves);

    QStringList seen;
    handedOn = &seen;
    const QtMessageHandler before = qInstallMessageHandler(recordMessage);
    int saved = 0;
    {
        const DisplayLossWatch watch([&] {
            ++saved;
            // A save that logs the same words starts no second save.
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        });
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (types[i] == QtInfoMsg)
                QMessageLogger().info().noquote() << messages[i];
            else
                QMessageLogger().warning().noquote() << messages[i];
        }
    }
    qInstallMessageHandler(before);
    handedOn = nullptr;
    QCOMPARE(saved, saves);
    // Each message reached the handler before, in its order; Qt hands what the save logs to its own.
    QCOMPARE(seen, messages);
}

QTEST_MAIN(tst_Shutdown)
#include "tst_shutdown.moc"
