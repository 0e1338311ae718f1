#include "buildinfo.h"
#include "failure.h"
#include "form1.h"
#include "qtplatform.h"
#include "shell.h"
#include "tabcontrol.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace miv;

namespace {

const QString address = QStringLiteral("http://") + QString::fromUtf16(build::homePageAddress);

// Windows starts only files named as programs.
QString exe(const QString& name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

// What a message box showed before it was closed, as a user would by pressing OK.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

auto remember(QList<SeenBox>& seen)
{
    return [&seen](QMessageBox& box) {
        seen.append({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
    };
}

} // namespace

class tst_StartProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsExactlyThePath_data();
    void startsExactlyThePath();
    void refusesWhatIsNoProgram_data();
    void refusesWhatIsNoProgram();
    void linkStartsTheBrowser();
    void linkShowsTheStopBox_data();
    void linkShowsTheStopBox();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    // A copy of the stand-in program, which appends the path it was started from
    // and what it was started with to the log.
    void writeStandIn(const QString& relative);
    QString log() const;
    // What the stand-in at this path logs when it is started with the address.
    QString expectedRecord(const QString& relative, const QString& pid) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_workingFolder;
    QByteArray m_searchPath;
};

void tst_StartProcess::initTestCase()
{
    // The real program's names: the stop box takes its title from them.
    setUpApplication(*qApp);
    m_workingFolder = QDir::currentPath();
    m_searchPath = qgetenv("PATH");
}

void tst_StartProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("MIV_STANDIN_LOG", QFile::encodeName(QDir::toNativeSeparators(path(QStringLiteral("log")))));
}

void tst_StartProcess::cleanup()
{
    QDir::setCurrent(m_workingFolder);
    qputenv("PATH", m_searchPath);
    qunsetenv("MIV_STANDIN_LOG");
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    // Windows keeps a running program's file: a stand-in may still be ending.
    QTRY_VERIFY(m_dir->remove());
    m_dir.reset();
}

void tst_StartProcess::writeStandIn(const QString& relative)
{
    const QString file = path(relative);
    QVERIFY(QDir().mkpath(file.left(file.lastIndexOf(u'/'))));
    QVERIFY(QFile::copy(QStringLiteral(MIV_STANDIN), file));
    QVERIFY(QFile::setPermissions(file,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

QString tst_StartProcess::log() const
{
    QFile file(path(QStringLiteral("log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString tst_StartProcess::expectedRecord(const QString& relative, const QString& pid) const
{
#ifdef Q_OS_WIN
    // The browser is asked to start minimised with the focus (SW_SHOWMINIMIZED).
    const QString shown = QStringLiteral("show 2\n");
#else
    const QString shown;
#endif
    return QStringLiteral("start %1 %2\nargc 1\narg %3\n%4end %2\n")
        .arg(QDir::toNativeSeparators(QFileInfo(path(relative)).canonicalFilePath()), pid, address, shown);
}

void tst_StartProcess::startsExactlyThePath_data()
{
    QTest::addColumn<QString>("browser"); // what the user typed; relative to the temporary folder
    QTest::addColumn<QString>("file"); // where the browser's file really is
    QTest::addColumn<QStringList>("planted"); // programs that must not run instead
    QTest::addColumn<QStringList>("symlink"); // name and target, if any
    QTest::addColumn<QString>("searchFolder"); // put first on PATH, if any
    QTest::addColumn<bool>("relative"); // typed relative to the working folder

    const QStringList none;
    QTest::newRow("spaces inside, a program planted at the first word")
        << exe("my browser/run") << exe("my browser/run") << QStringList{exe("my")} << none << QString() << false;
    QTest::newRow("a program planted at every space")
        << exe("my web browser/bin/run it") << exe("my web browser/bin/run it")
        << QStringList{exe("my"), exe("my web"), exe("my web browser/bin/run")} << none << QString() << false;
#ifndef Q_OS_WIN // Windows drops a trailing space from a file's name
    QTest::newRow("a trailing space belongs to the name")
        << "my browser/run "
        << "my browser/run " << QStringList{"my browser/run", "my"} << none << QString() << false;
#endif
    QTest::newRow("a leading space belongs to a bare name, found on PATH")
        << exe(" run") << exe("on path/ run") << QStringList{exe("run"), exe(" run"), exe("on path/run")} << none
        << QString("on path") << true;
    QTest::newRow("a bare name is found on PATH, not in the working folder")
        << exe("run") << exe("on path/run") << QStringList{exe("run")} << none << QString("on path") << true;
#ifndef Q_OS_WIN // QFile::link makes a shortcut there, which no path goes through
    // The path used to be tidied up, turning "link/.." into the folder the link stands in.
    QTest::newRow("a symlinked folder and '..' are followed as the system follows them")
        << "link/../my browser/run"
        << "deep/my browser/run" << QStringList{"my browser/run"} << QStringList{"link", "deep/inner"} << QString()
        << false;
#endif
}

void tst_StartProcess::startsExactlyThePath()
{
    QFETCH(QString, browser);
    QFETCH(QString, file);
    QFETCH(QStringList, planted);
    QFETCH(QStringList, symlink);
    QFETCH(QString, searchFolder);
    QFETCH(bool, relative);

    writeStandIn(file);
    for (const QString& program : std::as_const(planted))
        writeStandIn(program);
    if (!symlink.isEmpty()) {
        QVERIFY(QDir().mkpath(path(symlink[1])));
        QVERIFY(QFile::link(path(symlink[1]), path(symlink[0])));
    }
    if (!searchFolder.isEmpty())
        qputenv("PATH",
                QFile::encodeName(QDir::toNativeSeparators(path(searchFolder)) + QDir::listSeparator()) + m_searchPath);
    if (relative)
        QVERIFY(QDir::setCurrent(m_dir->path()));

    QtPlatform platform(path(QStringLiteral("settings.ini")));
    const qint64 pid
        = platform.StartProcess(relative ? browser : path(browser), address, WindowState::MinimizedWithFocus);

    QVERIFY(pid > 0);
    // Started once, with the address as its one argument; nothing planted ran.
    QTRY_COMPARE(log(), expectedRecord(file, QString::number(pid)));
}

void tst_StartProcess::refusesWhatIsNoProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("content"); // of a file written there; null: none
    QTest::addColumn<bool>("executable");

    QTest::newRow("a missing path") << "no such folder/run" << QString() << false;
    QTest::newRow("a folder") << "my browser" << QString() << false;
    QTest::newRow("a file that may not be executed") << "my browser/run"
                                                     << "#!/bin/sh\nexit 0\n"
                                                     << false;
    QTest::newRow("an executable file that is no program") << exe("my browser/run") << "no program\n" << true;
    QTest::newRow("an empty path") << "" << QString() << false;
    QTest::newRow("a bare name on no PATH folder") << "no-such-browser-for-miv" << QString() << false;
#ifndef Q_OS_WIN // a file there that is no program fails to start anyway
    QTest::newRow("a bare name in the working folder alone") << "run"
                                                             << "#!/bin/sh\nexit 0\n"
                                                             << true;
#endif
}

void tst_StartProcess::refusesWhatIsNoProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, content);
    QFETCH(bool, executable);

    QVERIFY(QDir().mkpath(path(QStringLiteral("my browser"))));
    if (!content.isNull()) {
        QFile file(path(program));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (executable)
            permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QVERIFY(file.setPermissions(permissions));
    }
    // A bare name and the empty path are typed relative to the working folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString typed = program.isEmpty() || !program.contains(u'/') ? program : path(program);

    QtPlatform platform(path(QStringLiteral("settings.ini")));
    QVERIFY_THROWS_EXCEPTION(Failure, platform.StartProcess(typed, address, WindowState::MinimizedWithFocus));
}

void tst_StartProcess::linkStartsTheBrowser()
{
    const QString browser = exe(QStringLiteral("my browser/run"));
    writeStandIn(browser);
    writeStandIn(exe(QStringLiteral("my")));
    QtPlatform platform(path(QStringLiteral("settings.ini")));
    QList<SeenBox> seen;
    const test::ModalCloser<> closer(remember(seen));
    {
        Form1 form(platform);
        form.Option2->setChecked(true);
        form.Text2->setText(path(browser));
        form.SSTab1->setCurrentIndex(2);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTest::mouseClick(form.Label14, Qt::LeftButton);

        // The pid is the browser's own, which the link does not report: read it from the record.
        QTRY_VERIFY(log().endsWith(u'\n'));
        const QRegularExpressionMatch pid = QRegularExpression(QStringLiteral("^start .* (\\d+)\n")).match(log());
        QVERIFY(pid.hasMatch());
        QCOMPARE(log(), expectedRecord(browser, pid.captured(1)));
        QVERIFY(seen.isEmpty());
        // The form is destroyed without closing, so nothing is saved either.
        QVERIFY(!QFile::exists(path(QStringLiteral("settings.ini"))));
    }
}

void tst_StartProcess::linkShowsTheStopBox_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("browser"); // relative to the temporary folder; null: the panel's own

    // Elsewhere than on Windows the offscreen platform has no default browser to open.
    QTest::newRow("fresh start: no standard browser") << "0" << QString();
    QTest::newRow("Option2 with a missing path") << "2"
                                                 << "no such browser/run";
    QTest::newRow("Option1 and Check2 with a folder in Text1") << "1"
                                                               << "my browser";
}

void tst_StartProcess::linkShowsTheStopBox()
{
    QFETCH(QString, state);
    QFETCH(QString, browser);

    QVERIFY(QDir().mkpath(path(QStringLiteral("my browser"))));
    QtPlatform platform(path(QStringLiteral("settings.ini")));
    QList<SeenBox> seen;
    const test::ModalCloser<> closer(remember(seen));
    {
        Form1 form(platform);
        if (state == u"1")
            form.Check2->setChecked(true);
        if (state == u"2")
            form.Option2->setChecked(true);
        QLineEdit* const field = state == u"2" ? form.Text2 : form.Text1;
        if (!browser.isNull())
            field->setText(path(browser));
        const QString text1 = form.Text1->text();
        const QString text2 = form.Text2->text();
#ifdef Q_OS_WIN
        const QString standard = QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
#else
        const QString standard; // the default browser, which is started by no path
#endif
        const QString program = state == u"0" ? standard : field->text();
        if (!standard.isNull() && state == u"0" && QFileInfo::exists(standard))
            QSKIP("this machine has a browser at the standard place (Wine has one)");
        form.SSTab1->setCurrentIndex(2);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTest::mouseClick(form.Label14, Qt::LeftButton);

        QCOMPARE(seen.size(), 1);
        const SeenBox& box = seen[0];
        QCOMPARE(box.title, QStringLiteral("Miv"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        const QStringList lines = box.text.split(u'\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Ошибка!"));
        // The default browser is started by no path: the address alone is the command.
        const QString command = program.isNull() ? address : program + u' ' + address;
        QCOMPARE(lines[1], QStringLiteral("Возникла ошибка при выполнении следующей команды: ") + command);
        QCOMPARE(lines[2], u"Возможно неверно указан путь к EXE-файлу вашего броузера.");
        QCOMPARE(lines[3],
                 QStringLiteral("Проверьте установки на вкладке Опции или самомтоятельно наберите ")
                     + QString::fromUtf16(build::homePageAddress) + QStringLiteral(" в адресной строке обозревателя."));
        // Nothing changed, so the user can correct the path and click again.
        QCOMPARE(form.Option2->isChecked(), state == u"2");
        QCOMPARE(checkValue(form.Check2), int(state == u"1"));
        QCOMPARE(form.Text1->text(), text1);
        QCOMPARE(form.Text2->text(), text2);
        QVERIFY(!QFile::exists(path(QStringLiteral("settings.ini"))));
    }
    QVERIFY(log().isEmpty());
}

QTEST_MAIN(tst_StartProcess)
#include "tst_startprocess.moc"
