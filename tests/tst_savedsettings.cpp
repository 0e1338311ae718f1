#include "failure.h"
#include "form1.h"
#include "qtplatform.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace miv;
using namespace Qt::StringLiterals;
using test::bytesOf;
using test::writeBytes;

namespace {

// The values a run shows, for comparing one run with the next.
struct Shown
{
    QString rate;
    int check1;
    test::PanelSnapshot panel;

    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shown(const Form1& form) { return {form.txtK->text(), checkValue(form.Check1), test::PanelSnapshot::of(form)}; }

QString decimal(const QString& integral, const QString& fraction)
{
    return integral + QLocale::system().decimalPoint() + fraction;
}

} // namespace

namespace QTest {
template <> char* toString(const Shown& s)
{
    const auto cut = [](const QString& text) { return text.size() > 60 ? text.left(60) + u"…"_s : text; };
    return qstrdup(QStringLiteral("txtK \"%1\", Check1 %2, %3")
                       .arg(cut(s.rate))
                       .arg(s.check1)
                       .arg(s.panel.toString())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

Q_DECLARE_METATYPE(Shown)

class tst_SavedSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTripThroughRestart_data();
    void roundTripThroughRestart();
    void fileIsUtf8();
    void commaRate_data();
    void commaRate();
    void handEditedFile_data();
    void handEditedFile();
    void saveKeepsWhatOthersWrote();
    void unusableFile_data();
    void unusableFile();
    void unusableFileIsLeftAlone_data();
    void unusableFileIsLeftAlone();
    void unwritableStore();
    void shortWriteKeepsThePreviousFile();

private:
    // Another run on the file: QSettings keeps a file that it has read by its
    // name, so the next run reads a copy under a new name, from the disk.
    std::unique_ptr<QtPlatform> nextRun();
    // Closes the window, which saves, and checks that the next run shows what it showed.
    void closeAndComeBack(Form1& form);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    int m_runs = 0;
};

void tst_SavedSettings::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(m_folder->filePath(u"Miv"_s)));
    m_path = m_folder->filePath(u"Miv/Miv.conf"_s);
}

std::unique_ptr<QtPlatform> tst_SavedSettings::nextRun()
{
    const QString copy = m_folder->filePath(QStringLiteral("run-%1.conf").arg(++m_runs));
    if (QFile::exists(m_path))
        QFile::copy(m_path, copy);
    return std::make_unique<QtPlatform>(copy);
}

void tst_SavedSettings::closeAndComeBack(Form1& form)
{
    const Shown left = shown(form);
    QVERIFY(form.close());
    QCOMPARE(form.unloadFailure().value_or(QString()), QString());
    const auto platform = nextRun();
    const Form1 again(*platform);
    QCOMPARE(shown(again), left);
}

void tst_SavedSettings::roundTripThroughRestart_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("path");

    QTest::newRow("fractional rate, beep off, MSIE at a Cyrillic path with spaces")
        << decimal(u"25"_s, u"5"_s) << 0 << 1 << u"C:\\Program Files\\Мой Интернет Эксплорер\\iexplore.exe"_s;
    QTest::newRow("another browser at a Unix path with spaces")
        << u"31"_s << 1 << 2 << u"/opt/Мой браузер/bin/браузер"_s;
    QTest::newRow("quotes, semicolons, commas, equals signs and backslashes")
        << decimal(u"0"_s, u"25"_s) << 1 << 2 << uR"(D:\a;b,c="d" e=f\x.exe)"_s;
    QTest::newRow("blanks at a folder's ends") << u"25"_s << 1 << 1 << u"/opt/ my browser /firefox"_s;
    QTest::newRow("control characters") << u"25"_s << 1 << 2 << u"a\u0001b\tc\u007f\u001b[0m"_s;
    QTest::newRow("texts QSettings could take for its own types") << u"25"_s << 1 << 2 << u"@Rect(1 2 3 4)"_s;
    QTest::newRow("characters beyond the basic plane") << u"25"_s << 1 << 2 << u"/home/\U0001F98A/fox"_s;
    QTest::newRow("a megabyte path") << u"1E+20"_s << 0 << 2 << QString(1 << 20, u'x');
    QTest::newRow("empty path") << u"25"_s << 1 << 2 << QString();
    QTest::newRow("MSIE at its standard place") << u"25"_s << 1 << 0 << QString();
}

void tst_SavedSettings::roundTripThroughRestart()
{
    QFETCH(QString, rate);
    QFETCH(int, check1);
    QFETCH(int, choice);
    QFETCH(QString, path);

    QtPlatform platform(m_path);
    Form1 form(platform);
    form.txtK->setText(rate);
    setCheckValue(form.Check1, check1);
    (choice == 2 ? form.Option2 : form.Option1)->setChecked(true);
    setCheckValue(form.Check2, choice == 1 ? 1 : 0);
    if (choice != 0)
        (choice == 2 ? form.Text2 : form.Text1)->setText(path);
    closeAndComeBack(form);
}

void tst_SavedSettings::fileIsUtf8()
{
    const QString path = u"C:\\Программы\\Мой браузер.exe"_s;
    {
        QtPlatform platform(m_path);
        Form1 form(platform);
        form.Option2->setChecked(true);
        form.Text2->setText(path);
        form.close();
    }
    const QByteArray bytes = bytesOf(m_path);
    QVERIFY2(bytes.contains("BPath=" + path.toUtf8().replace("\\", "\\\\")), bytes.constData());
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
}

void tst_SavedSettings::commaRate_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("written by Miv") << QByteArray();
    QTest::newRow("hand-edited, unquoted") << QByteArray("[Startup]\nKurs=25,5\n");
}

void tst_SavedSettings::commaRate()
{
    QFETCH(QByteArray, file);

    if (file.isEmpty()) {
        QtPlatform platform(m_path);
        Form1 form(platform);
        form.txtK->setText(u"25,5"_s);
        form.close();
    } else {
        QVERIFY(writeBytes(m_path, file));
    }

    const auto platform = nextRun();
    QCOMPARE(platform->ReadSetting(u"Miv"_s, u"Startup"_s, u"Kurs"_s), u"25,5"_s);
    Form1 form(*platform);
    QCOMPARE(form.txtK->text(), QLocale::system().decimalPoint() == u","_s ? u"25,5"_s : u"25.5"_s);
}

void tst_SavedSettings::handEditedFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Shown>("loaded");

    const QString ie = u"C:\\Program Files\\Internet Explorer\\iexplore.exe"_s;
    const QString netscape = u"C:\\Program Files\\Netscape\\netscape.exe"_s;
    const Shown initial{u"25"_s, 1, {true, 0, true, ie, false, netscape, false}};
    auto with = [](Shown s, auto change) {
        change(s);
        return s;
    };

    QTest::newRow("key twice: the later one counts")
        << QByteArray("[Startup]\nKurs=30\nKurs=40\n") << with(initial, [](Shown& s) { s.rate = u"40"_s; });
    QTest::newRow("Windows line ends") << QByteArray("[Startup]\r\nKurs=30\r\nBeep=0\r\n")
                                       << with(initial, [](Shown& s) {
                                              s.rate = u"30"_s;
                                              s.check1 = 0;
                                          });
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Startup]\nKurs=30\n")
                                     << with(initial, [](Shown& s) { s.rate = u"30"_s; });
    QTest::newRow("comments, empty lines, blanks round keys and values")
        << QByteArray("; Miv\n\n[Startup]\n  Kurs = 30  \nBeep = 0\n") << with(initial, [](Shown& s) {
               s.rate = u"30"_s;
               s.check1 = 0;
           });
    QTest::newRow("an unquoted comma list as the path")
        << QByteArray("[Startup]\nBrowser=2\nBPath=/opt/a,b/c\n") << with(initial, [](Shown& s) {
               s.panel.option1 = false;
               s.panel.check2Enabled = false;
               s.panel.text2 = u"/opt/a,b/c"_s;
               s.panel.text2Enabled = true;
           });
    QTest::newRow("greyed beep") << QByteArray("[Startup]\nBeep=2\n") << with(initial, [](Shown& s) { s.check1 = 2; });
}

void tst_SavedSettings::handEditedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(Shown, loaded);

    QVERIFY(writeBytes(m_path, file));
    {
        QtPlatform platform(m_path);
        Form1 form(platform);
        QCOMPARE(shown(form), loaded);
        QCOMPARE(bytesOf(m_path), file);
        QVERIFY(form.close());
        QCOMPARE(form.unloadFailure().value_or(QString()), QString());
    }
    // What the user wrote stays as it was written; only the missing keys are added.
    QVERIFY2(bytesOf(m_path).startsWith(file), bytesOf(m_path).constData());
    const auto platform = nextRun();
    Form1 again(*platform);
    QCOMPARE(shown(again), loaded);
}

// No key is ever deleted, and what other programs keep in the file stays.
void tst_SavedSettings::saveKeepsWhatOthersWrote()
{
    QVERIFY(writeBytes(m_path, "[Other]\nnote=\"keep, me\"\n[Startup]\nKurs=30\nExtra=1\n"));
    {
        QtPlatform platform(m_path);
        Form1 form(platform);
        form.close();
    }
    const auto platform = nextRun();
    QCOMPARE(platform->ReadSetting(u"Miv"_s, u"Other"_s, u"note"_s), u"keep, me"_s);
    QCOMPARE(platform->ReadSetting(u"Miv"_s, u"Startup"_s, u"Extra"_s), u"1"_s);
    QCOMPARE(platform->ReadSetting(u"Miv"_s, u"Startup"_s, u"Kurs"_s), u"30"_s);
}

void tst_SavedSettings::unusableFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("check1");
    QTest::addColumn<bool>("option1");

    QTest::newRow("empty") << QByteArray() << "25" << 1 << true;
    // Regression: after QSettings met a format error in reading, every write reported a failure.
    QTest::newRow("section header not closed") << QByteArray("[Startup\nKurs=30\n") << "30" << 1 << true;
    QTest::newRow("line without an equals sign") << QByteArray("[Startup]\nKurs 30\nBeep=0\n") << "25" << 0 << true;
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\x80[\x00]=\x9C\n\x00Kurs\xFF=\x01", 18) << "25" << 1
                            << true;
    QTest::newRow("not INI but JSON") << QByteArray("{\"Startup\": {\"Kurs\": 30, \"Beep\": 0}}\n") << "25" << 1
                                      << true;
    QTest::newRow("not INI but XML") << QByteArray("<?xml version=\"1.0\"?>\n<Startup Kurs=\"30\"/>\n") << "25" << 1
                                     << true;
    QTest::newRow("a rate of 64 KiB") << "[Startup]\nKurs=" + QByteArray(64 * 1024, '9') + "\nBeep=0\n"
                                      << "25" << 0 << true;
    QTest::newRow("control characters") << QByteArray("[Startup]\nKurs=2\x01\x35\nBeep=\x07\nBrowser=\x1B[1\n") << "25"
                                        << 1 << true;
    QTest::newRow("not UTF-8") << QByteArray("[Startup]\nKurs=2\xFF\x35\nBeep=\xC0\n") << "25" << 1 << true;
    QTest::newRow("values QSettings reads as other types")
        << QByteArray("[Startup]\nKurs=@Rect(1 2 3 4)\nBeep=@Invalid()\nBrowser=@ByteArray(2)\nBPath=@Size(1 2)\n")
        << "25" << 1 << false;
    QTest::newRow("a quote left open") << QByteArray("[Startup]\nBPath=\"/opt/x\nBrowser=2\nKurs=30\n") << "25" << 1
                                       << true;
}

// Whatever the file holds, the window shows, the loaders keep what they cannot
// use, loading leaves the file as it is, and the close saves what the window showed.
void tst_SavedSettings::unusableFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rate);
    QFETCH(int, check1);
    QFETCH(bool, option1);

    QVERIFY(writeBytes(m_path, file));
    QtPlatform platform(m_path);
    Form1 form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.txtK->text(), rate);
    QCOMPARE(checkValue(form.Check1), check1);
    QCOMPARE(form.Option1->isChecked(), option1);
    QCOMPARE(bytesOf(m_path), file);
    closeAndComeBack(form);
}

void tst_SavedSettings::unusableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("a folder") << u"folder"_s;
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO") << u"fifo"_s;
    QTest::newRow("a link to a device") << u"device"_s;
#endif
    QTest::newRow("a file over a mebibyte") << u"large"_s;
}

// Only a regular file of a settings file's size is read or replaced: the window
// shows the initial values, and the close says that nothing was saved.
void tst_SavedSettings::unusableFileIsLeftAlone()
{
    QFETCH(QString, kind);

    const QByteArray large = "[Startup]\nKurs=30\n" + QByteArray(1 << 20, '\n');
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(m_path));
#ifdef Q_OS_UNIX
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    } else if (kind == u"device") {
        QVERIFY(QFile::link(u"/dev/zero"_s, m_path));
#endif
    } else {
        QVERIFY(writeBytes(m_path, large));
    }
    QtPlatform platform(m_path);
    Form1 form(platform);
    QCOMPARE(form.txtK->text(), u"25"_s);

    QVERIFY(form.close());

    QVERIFY(form.unloadFailure());
    QVERIFY2(form.unloadFailure()->contains(u"neither read nor written"_s), qPrintable(*form.unloadFailure()));
    if (kind == u"folder")
        QVERIFY(QDir(m_path).isEmpty());
    if (kind == u"large")
        QCOMPARE(bytesOf(m_path), large);
    QCOMPARE(QDir(m_folder->filePath(u"Miv"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{u"Miv.conf"_s});
}

void tst_SavedSettings::unwritableStore()
{
    // Root may write anywhere, but not into a folder that is a file.
    const QString notAFolder = m_folder->filePath(u"Miv"_s);
    QVERIFY(QDir(notAFolder).removeRecursively());
    QVERIFY(writeBytes(notAFolder, "keep"));
    QtPlatform platform(m_path);
    Form1 form(platform);

    QVERIFY(form.close());

    QVERIFY(form.unloadFailure());
    QVERIFY2(form.unloadFailure()->contains(QStringLiteral("\"%1\" is not a folder").arg(notAFolder)),
             qPrintable(*form.unloadFailure()));
    QVERIFY_THROWS_EXCEPTION(Failure, platform.WriteSetting(u"Miv"_s, u"Startup"_s, {{u"Kurs"_s, u"30"_s}}));
    QCOMPARE(bytesOf(notAFolder), QByteArray("keep"));
    QCOMPARE(platform.settingsLocation(u"Miv"_s), m_path);
}

// Regression: QSettings committed a file that a failed write had cut short, and
// reported success; a full disk at logout would have cost the user the settings.
void tst_SavedSettings::shortWriteKeepsThePreviousFile()
{
#ifdef Q_OS_UNIX
    QVERIFY(writeBytes(m_path, "[Startup]\nBPath=/old/path\nBeep=0\nBrowser=2\nKurs=30\n"));
    QtPlatform platform(m_path);
    Form1 form(platform);
    setCheckValue(form.Check1, 1);
    form.txtK->setText(u"31"_s);
    form.Text2->setText(QString(64 * 1024, u'z'));

    // A file size limit cuts a write short as a full disk does, for root too.
    const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit oldLimit = limit;
    limit.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool closed = form.close();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldAction);

    QVERIFY(closed);
    QVERIFY(form.unloadFailure());
    QVERIFY2(form.unloadFailure()->contains(u"in full"_s), qPrintable(*form.unloadFailure()));
    // Nothing of the new set is stored: every key holds its old value.
    const auto next = nextRun();
    QCOMPARE(next->ReadSetting(u"Miv"_s, u"Startup"_s, u"Beep"_s), u"0"_s);
    QCOMPARE(next->ReadSetting(u"Miv"_s, u"Startup"_s, u"Kurs"_s), u"30"_s);
    QCOMPARE(next->ReadSetting(u"Miv"_s, u"Startup"_s, u"Browser"_s), u"2"_s);
    QCOMPARE(next->ReadSetting(u"Miv"_s, u"Startup"_s, u"BPath"_s), u"/old/path"_s);
    QCOMPARE(QDir(m_folder->filePath(u"Miv"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"Miv.conf"_s});
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_MAIN(tst_SavedSettings)
#include "tst_savedsettings.moc"
