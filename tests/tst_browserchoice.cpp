#include "browserchoice.h"

#include <QTest>

using namespace miv;

namespace {

const QString standardPath = QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");
const QString standardLaunch = QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
const QString typedMsie = QStringLiteral("D:\\Программы\\IE 6\\iexplore.exe");
const QString spacedMsie = QStringLiteral(" D:\\Program Files\\IE 6\\iexplore.exe ");
const QString copiedMsie = QStringLiteral(" \"D:\\Program Files\\IE 6\\iexplore.exe\" ");
const QString msieInSpaces = QStringLiteral("D:\\Program Files\\IE 6\\iexplore.exe");
const QString netscape = QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe");
const QString spacedOpera = QStringLiteral("  E:\\Opera\\opera.exe ");
const QString opera = QStringLiteral("E:\\Opera\\opera.exe");

// Names the panel's values by position; `check2` is 0 for clear, 1 for checked and 2 for greyed.
BrowserPanel panel(BrowserPanel::Option selected, int check2, const QString& text1, const QString& text2)
{
    return {selected, check2, text1, text2};
}

} // namespace

Q_DECLARE_METATYPE(BrowserPanel)
Q_DECLARE_METATYPE(BrowserChoice)
Q_DECLARE_METATYPE(System)
Q_DECLARE_METATYPE(ProgramLookup)

class tst_BrowserChoice : public QObject
{
    Q_OBJECT

private slots:
    void classifies_data();
    void classifies();
    void unquotes_data();
    void unquotes();
    void findsTheProgram_data();
    void findsTheProgram();
    void opensInTheDefaultBrowser_data();
    void opensInTheDefaultBrowser();
    void launchFailureTexts_data();
    void launchFailureTexts();
};

void tst_BrowserChoice::classifies_data()
{
    QTest::addColumn<BrowserPanel>("panel");
    QTest::addColumn<BrowserChoice>("choice");
    QTest::addColumn<QString>("launched");
    QTest::addColumn<QString>("stored");

    const auto o1 = BrowserPanel::Option::Option1;
    const auto o2 = BrowserPanel::Option::Option2;

    QTest::newRow("Option1, Check2 clear")
        << panel(o1, 0, standardPath, netscape) << BrowserChoice::StandardMsie << standardLaunch << standardPath;
    QTest::newRow("Option1, Check2 clear ignores a typed Text1")
        << panel(o1, 0, typedMsie, netscape) << BrowserChoice::StandardMsie << standardLaunch << standardPath;
    QTest::newRow("Option1, Check2 greyed counts as clear")
        << panel(o1, 2, typedMsie, netscape) << BrowserChoice::StandardMsie << standardLaunch << standardPath;
    QTest::newRow("Option1, Check2 checked: Text1")
        << panel(o1, 1, typedMsie, netscape) << BrowserChoice::MsieElsewhere << typedMsie << typedMsie;
    QTest::newRow("Option1, Check2 checked, blanks round Text1 dropped")
        << panel(o1, 1, spacedMsie, netscape) << BrowserChoice::MsieElsewhere << msieInSpaces << msieInSpaces;
    QTest::newRow("Option1, Check2 checked, a copied path in Text1 unquoted")
        << panel(o1, 1, copiedMsie, netscape) << BrowserChoice::MsieElsewhere << msieInSpaces << msieInSpaces;
    QTest::newRow("Option1, Check2 clear ignores a quoted Text1")
        << panel(o1, 0, copiedMsie, netscape) << BrowserChoice::StandardMsie << standardLaunch << standardPath;
    QTest::newRow("Option1, Check2 checked, empty Text1")
        << panel(o1, 1, QString(), netscape) << BrowserChoice::MsieElsewhere << QString() << QString();
    QTest::newRow("Option2: Text2") << panel(o2, 0, typedMsie, netscape) << BrowserChoice::OtherBrowser << netscape
                                    << netscape;
    QTest::newRow("Option2 ignores a checked Check2")
        << panel(o2, 1, typedMsie, netscape) << BrowserChoice::OtherBrowser << netscape << netscape;
    QTest::newRow("Option2, blanks round the path dropped")
        << panel(o2, 0, typedMsie, spacedOpera) << BrowserChoice::OtherBrowser << opera << opera;
    QTest::newRow("Option2, a copied path in Text2 unquoted")
        << panel(o2, 0, typedMsie, "\"" + opera + "\"") << BrowserChoice::OtherBrowser << opera << opera;
    QTest::newRow("Option2, empty Text2")
        << panel(o2, 0, typedMsie, QString()) << BrowserChoice::OtherBrowser << QString() << QString();
}

void tst_BrowserChoice::classifies()
{
    QFETCH(BrowserPanel, panel);
    QFETCH(BrowserChoice, choice);
    QFETCH(QString, launched);
    QFETCH(QString, stored);

    // QCOMPARE leaves the function at the first mismatch, so the two paths are compared only when
    // the choice was right.
    QCOMPARE(browserChoice(panel), choice);
    QCOMPARE(launchPath(choice, panel), launched);
    QCOMPARE(storedPath(choice, panel), stored);
}

void tst_BrowserChoice::unquotes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");

    QTest::newRow("a plain path") << "/usr/bin/firefox"
                                  << "/usr/bin/firefox";
    QTest::newRow("blanks round it") << " \t/usr/bin/firefox  "
                                     << "/usr/bin/firefox";
    QTest::newRow("spaces inside kept") << "/opt/my browser/run"
                                        << "/opt/my browser/run";
    QTest::newRow("quotes round it, as Copy as path gives it") << "\"C:\\Fake\\fakebrowser.exe\""
                                                               << "C:\\Fake\\fakebrowser.exe";
    QTest::newRow("quotes and blanks round it") << "  \" C:\\Program Files\\run.exe \" "
                                                << "C:\\Program Files\\run.exe";
    QTest::newRow("a quote at one end only is the name's") << "\"/opt/run"
                                                           << "\"/opt/run";
    QTest::newRow("quotes inside are the name's") << "\"/opt/a\" \"b\""
                                                  << "\"/opt/a\" \"b\"";
    QTest::newRow("a lone quote") << "\""
                                  << "\"";
    QTest::newRow("empty quotes") << "\"\""
                                  << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void tst_BrowserChoice::unquotes()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(unquotedPath(typed), path);
}

void tst_BrowserChoice::findsTheProgram_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<System>("system");
    QTest::addColumn<ProgramLookup>("lookup");

    const auto other = System::Other;
    const auto windows = System::Windows;
    QTest::newRow("a bare name on PATH") << "firefox" << other << ProgramLookup::OnPath;
    QTest::newRow("a bare name with a backslash in it") << "C:\\Fake\\run.exe" << other << ProgramLookup::OnPath;
    QTest::newRow("./name from the working folder") << "./relbr" << other << ProgramLookup::Refused;
    QTest::newRow("sub/name from the working folder") << "sub/relbr" << other << ProgramLookup::Refused;
    QTest::newRow("../name") << "../relbr" << other << ProgramLookup::Refused;
    QTest::newRow("an absolute path") << "/usr/bin/firefox" << other << ProgramLookup::AsItIs;
    QTest::newRow("an absolute path with spaces") << "/opt/my browser/run" << other << ProgramLookup::AsItIs;
    QTest::newRow("Windows: a bare name on PATH") << "firefox.exe" << windows << ProgramLookup::OnPath;
    QTest::newRow("Windows: .\\name") << ".\\relbr.exe" << windows << ProgramLookup::Refused;
    QTest::newRow("Windows: ./name") << "./relbr.exe" << windows << ProgramLookup::Refused;
    QTest::newRow("Windows: sub\\name") << "sub\\relbr.exe" << windows << ProgramLookup::Refused;
    QTest::newRow("Windows: from the current drive's root") << "\\Fake\\run.exe" << windows << ProgramLookup::Refused;
    QTest::newRow("Windows: a drive's current folder") << "C:run.exe" << windows << ProgramLookup::Refused;
    QTest::newRow("Windows: an absolute path") << "C:\\Fake\\fakebrowser.exe" << windows << ProgramLookup::AsItIs;
    QTest::newRow("Windows: an absolute path with slashes") << "c:/fake/run.exe" << windows << ProgramLookup::AsItIs;
    QTest::newRow("Windows: a network path") << "\\\\server\\share\\run.exe" << windows << ProgramLookup::AsItIs;
    // The quotes of a copied path are gone before the program is looked up.
    QTest::newRow("Windows: a quoted absolute path, unquoted")
        << unquotedPath("\"C:\\Fake\\fakebrowser.exe\"") << windows << ProgramLookup::AsItIs;
    QTest::newRow("a quoted absolute path, unquoted")
        << unquotedPath(" \"/usr/bin/firefox\" ") << other << ProgramLookup::AsItIs;
}

void tst_BrowserChoice::findsTheProgram()
{
    QFETCH(QString, path);
    QFETCH(System, system);
    QFETCH(ProgramLookup, lookup);
    QCOMPARE(programLookup(path, system), lookup);
}

void tst_BrowserChoice::opensInTheDefaultBrowser_data()
{
    QTest::addColumn<BrowserChoice>("choice");
    QTest::addColumn<System>("system");
    QTest::addColumn<bool>("defaultBrowser");

    // Of the six pairs of choice and system, just one opens the default browser: the standard
    // choice on a system other than Windows.
    QTest::newRow("standard MSIE on Windows: its path") << BrowserChoice::StandardMsie << System::Windows << false;
    QTest::newRow("standard MSIE elsewhere: the default browser")
        << BrowserChoice::StandardMsie << System::Other << true;
    QTest::newRow("MSIE elsewhere on Windows") << BrowserChoice::MsieElsewhere << System::Windows << false;
    QTest::newRow("MSIE elsewhere, not Windows") << BrowserChoice::MsieElsewhere << System::Other << false;
    QTest::newRow("another browser on Windows") << BrowserChoice::OtherBrowser << System::Windows << false;
    QTest::newRow("another browser, not Windows") << BrowserChoice::OtherBrowser << System::Other << false;
}

void tst_BrowserChoice::opensInTheDefaultBrowser()
{
    QFETCH(BrowserChoice, choice);
    QFETCH(System, system);
    QFETCH(bool, defaultBrowser);

    QCOMPARE(opensInDefaultBrowser(choice, system), defaultBrowser);
}

void tst_BrowserChoice::launchFailureTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("standard MSIE") << standardLaunch << "miv.example.org/"
                                   << "http://miv.example.org/"
                                   << "c:\\program files\\internet explorer\\iexplore.exe http://miv.example.org/";
    // The path ends in a blank and the command line adds its own, hence the two blanks before the
    // address.
    QTest::newRow("spaced path kept whole") << spacedOpera << "example.com/miv"
                                            << "http://example.com/miv"
                                            << "  E:\\Opera\\opera.exe  http://example.com/miv";
    // The separating blank stays even without a path, so the command line begins with it.
    QTest::newRow("empty path") << QString() << "miv.example.org/"
                                << "http://miv.example.org/"
                                << " http://miv.example.org/";
}

void tst_BrowserChoice::launchFailureTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, homePage);
    QFETCH(QString, address);
    QFETCH(QString, commandLine);

    QCOMPARE(homePageAddress(homePage), address);
    QCOMPARE(miv::commandLine(path, homePage), commandLine);
}

// No widget is used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_BrowserChoice)
#include "tst_browserchoice.moc"
