/*
 * Clicks Label14 on a Form1 that runs over a FakePlatform and checks what is launched, what a
 * failed launch shows, and how the label's colour follows the mouse button. A new fake is made for
 * each data row; the test seeds it where needed, calls makeForm(), may set the panel with
 * choose(), and then clicks. The assertions read what the fake recorded. Two of the tests also
 * compare Snapshots taken before and after the click, to show that it left the panel and the
 * stored settings alone.
 */
#include "browserchoice.h"
#include "buildinfo.h"
#include "colours.h"
#include "fakeplatform.h"
#include "form1.h"
#include "tabcontrol.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace miv;

namespace {

const QString homePage = QString::fromUtf16(build::homePageAddress);
const QString address = QStringLiteral("http://") + homePage;
const QString standardMsie = QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
// What state 0 starts: MSIE at its standard place on Windows, and elsewhere,
// where there is none, the desktop's default browser (a null program here).
#ifdef Q_OS_WIN
const QString standardBrowser = standardMsie;
#else
// Has to stay a null string, not merely an empty one: the tests call isNull() on it to choose
// between expecting an opened address and expecting a started program.
const QString standardBrowser;
#endif
#ifdef Q_OS_WIN
const QString copiedBrowser = QStringLiteral("C:\\Fake\\fakebrowser.exe");
const QString relativeBrowser = QStringLiteral("sub\\relbr.exe");
const QString spacedBrowser = QStringLiteral("D:\\my browser\\bin\\run.exe");
#else
const QString copiedBrowser = QStringLiteral("/opt/Fake/fakebrowser");
// Has a folder but no root, so it is neither an absolute path nor a bare name such as "firefox".
// The failure test expects no start at all for it.
const QString relativeBrowser = QStringLiteral("sub/relbr");
const QString spacedBrowser = QStringLiteral("/opt/my browser/bin/run");
#endif
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

// Everything a launch must leave as it was.
struct Snapshot
{
    test::PanelSnapshot panel;
    bool option2;
    QMap<QString, QString> store;
    // Compared as well as `store`, since two equal maps cannot show that a value was written over
    // itself between the snapshots.
    QStringList writes;

    static Snapshot of(const Form1& f, const test::FakePlatform& fake)
    {
        // The values are matched to the fields by position, so a new field needs its value at the
        // same place here.
        return {test::PanelSnapshot::of(f), f.Option2->isChecked(), fake.store, fake.writes};
    }
    // Compares member by member, so a field added to the struct takes part without a change here.
    bool operator==(const Snapshot&) const = default;
};

} // namespace

class tst_HomePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsTheChosenBrowser_data();
    void startsTheChosenBrowser();
    void failureShowsTheCommand_data();
    void failureShowsTheCommand();
    void pressAndReleaseRecolour_data();
    void pressAndReleaseRecolour();
    void blueByTheTimeOfTheLaunch_data();
    void blueByTheTimeOfTheLaunch();

private:
    void makeForm();
    // Puts the panel into `state` ("0", "1" or "2", with Check2 checked for "2+")
    // and types `path` into the field that state uses, or sets it there if the field is disabled.
    void choose(const QString& state, const QString& path);
    void clickLink();

    // Declared before m_form so that it is destroyed after it: the form works on this very object,
    // and callbacks set on the fake after the form is built still take effect.
    std::unique_ptr<test::FakePlatform> m_fake;
    std::unique_ptr<Form1> m_form;
};

// Makes the fake but not the form, because some tests must put settings or a failure flag into the
// fake first.
void tst_HomePage::init() { m_fake = std::make_unique<test::FakePlatform>(); }

void tst_HomePage::cleanup()
{
    // The form goes first, while the platform it was given still exists.
    m_form.reset();
    m_fake.reset();
}

// Call it after seeding the settings: the row that types nothing expects the stored path to be in
// the panel already.
void tst_HomePage::makeForm() { m_form = std::make_unique<Form1>(*m_fake); }

void tst_HomePage::choose(const QString& state, const QString& path)
{
    Form1& f = *m_form;
    // State "0" and state "1" both use Option1 and Text1; this box is what tells them apart.
    f.Check2->setChecked(state == u"1" || state == u"2+");
    (state.startsWith(u'2') ? f.Option2 : f.Option1)->setChecked(true);
    QLineEdit* const field = state.startsWith(u'2') ? f.Text2 : f.Text1;
    // Null means "leave the field alone". An empty string that is not null would go on and clear
    // the field.
    if (path.isNull())
        return;
    // A disabled field ignores key events, so typing would leave its old text in place.
    if (!field->isEnabled()) {
        field->setText(path);
        return;
    }
    field->setFocus();
    // Without selecting and deleting first, the keys would be inserted into the text already
    // there.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, path);
    // Catches a field that cut or altered the typing, which would make the row test another path
    // than it names. It also shows that quotes and outer blanks stay in the field, so they are
    // dropped later, when the path is used. A failure here returns from choose() only; the calling
    // test is marked as failed but runs on.
    QCOMPARE(field->text(), path);
}

void tst_HomePage::clickLink()
{
    m_form->SSTab1->setCurrentIndex(2);
    // With no position given, the press and the release both land in the middle of the label.
    QTest::mouseClick(m_form->Label14, Qt::LeftButton);
}

// Which path each choice launches is tst_BrowserChoice's table; these check
// that the link reads the panel as it stands, and hands the rule's path over whole.
void tst_HomePage::startsTheChosenBrowser_data()
{
    QTest::addColumn<QString>("storedBrowser"); // null: nothing stored
    QTest::addColumn<QString>("storedPath");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("typed"); // into the state's path field; null: left as it is
    QTest::addColumn<QString>("program"); // null: the desktop's default browser

    const QString none;
    QTest::newRow("fresh start: the standard browser") << none << none << "0" << none << standardBrowser;
    QTest::newRow("state 1: Text1 with spaces inside, unquoted") << none << none << "1"
                                                                 << "D:\\Internet Explorer 6\\iexplore.exe"
                                                                 << "D:\\Internet Explorer 6\\iexplore.exe";
    // The stored and the typed path differ, so the program that starts shows which of them was
    // read.
    QTest::newRow("state 1: Text1 as it is now, not as stored") << "1"
                                                                << "D:\\Stored\\iexplore.exe"
                                                                << "1"
                                                                << "D:\\Typed\\iexplore.exe"
                                                                << "D:\\Typed\\iexplore.exe";
    // The null `typed` makes choose() return before it touches Text1, which leaves the path
    // restored from "BPath".
    QTest::newRow("state 1: the restored path when nothing was typed") << "1"
                                                                       << "D:\\Stored\\iexplore.exe"
                                                                       << "1" << none << "D:\\Stored\\iexplore.exe";
    QTest::newRow("state 2: Text2 with spaces inside") << none << none << "2" << spacedBrowser << spacedBrowser;
    QTest::newRow("state 2: quotes and blanks round Text2 dropped") << none << none << "2"
                                                                    << " \"" + copiedBrowser + "\" " << copiedBrowser;
    QTest::newRow("state 2: a bare name, for the platform to find on PATH") << none << none << "2"
                                                                            << "firefox"
                                                                            << "firefox";
}

void tst_HomePage::startsTheChosenBrowser()
{
    QFETCH(QString, storedBrowser);
    QFETCH(QString, storedPath);
    QFETCH(QString, state);
    QFETCH(QString, typed);
    QFETCH(QString, program);

    // Must come before makeForm(), or the form would be built without these values.
    if (!storedBrowser.isNull()) {
        m_fake->setSetting(QStringLiteral("Browser"), storedBrowser);
        m_fake->setSetting(QStringLiteral("BPath"), storedPath);
    }
    makeForm();
    choose(state, typed);
    // Taken after choose(), so that changes made by setting up the panel are not counted against
    // the click.
    const Snapshot before = Snapshot::of(*m_form, *m_fake);

    clickLink();

    if (program.isNull()) {
        QCOMPARE(m_fake->opened, QStringList{address});
        QVERIFY(m_fake->starts.isEmpty());
    } else {
        QVERIFY(m_fake->opened.isEmpty());
        QCOMPARE(m_fake->starts.size(), 1);
        // Program and address are recorded apart, so "D:\Internet Explorer 6\iexplore.exe" has to
        // arrive whole and without quotes, in spite of its spaces.
        QCOMPARE(m_fake->starts[0].program, program);
        QCOMPARE(m_fake->starts[0].argument, address);
        QCOMPARE(int(m_fake->starts[0].state), 2);
    }
    // A launch that starts shows nothing and changes nothing.
    QVERIFY(m_fake->messageBoxes.isEmpty());
    QVERIFY(Snapshot::of(*m_form, *m_fake) == before);
    QCOMPARE(textColour(m_form->Label14), blue);
}

// The message's wording is tst_BrowserChoice's; these check which command it is given.
void tst_HomePage::failureShowsTheCommand_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");

    // The desktop's default browser is started by no path the user could check: the address alone.
    QTest::newRow("state 0: the standard browser's path, if it has one")
        << "0" << QString() << (standardBrowser.isNull() ? address : commandLine(standardBrowser, homePage));
    QTest::newRow("state 1: the path in Text1, blanks round it dropped")
        << "1"
        << " D:\\My IE\\iexplore.exe  " << commandLine(QStringLiteral("D:\\My IE\\iexplore.exe"), homePage);
    QTest::newRow("state 2: a relative path with a folder, refused unstarted")
        << "2" << relativeBrowser << commandLine(relativeBrowser, homePage);
}

void tst_HomePage::failureShowsTheCommand()
{
    QFETCH(QString, state);
    QFETCH(QString, typed);
    QFETCH(QString, command);

    // launchedAddresses() also lists an attempt that fails. That is how the test tells a browser
    // that did not start (one address) from a path refused beforehand (none).
    m_fake->startSucceeds = false;
    makeForm();
    choose(state, typed);
    const Snapshot before = Snapshot::of(*m_form, *m_fake);

    clickLink();

    // Nothing is started from the working folder, not even to fail there.
    QCOMPARE(m_fake->launchedAddresses(), typed == relativeBrowser ? QStringList() : QStringList{address});
    // The count is checked first because the next line takes element 0, which must exist.
    QCOMPARE(m_fake->messageBoxes.size(), 1);
    const test::FakePlatform::MessageBox& box = m_fake->messageBoxes[0];
    QCOMPARE(box.text, launchFailureMessage(command, homePage));
    QCOMPARE(box.style, MessageStyle::Stop);
    // No title is passed, which leaves the choice of one to the platform.
    QVERIFY(!box.title.has_value());
    // The user corrects the path and clicks again: nothing was reset or stored.
    QVERIFY(Snapshot::of(*m_form, *m_fake) == before);
    QCOMPARE(textColour(m_form->Label14), blue);
}

void tst_HomePage::pressAndReleaseRecolour_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("shift");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("launches");

    // Lies outside the label's rectangle, so it cannot be confused with a real point such as (0,
    // 0). The true centre is known only once the form exists, and the test puts it in then.
    const QPoint centre(-1, -1); // stands for the label's centre
    QTest::newRow("left click in the centre launches")
        << Qt::LeftButton << Qt::KeyboardModifiers() << centre << centre << 1;
    QTest::newRow("left click with Shift and Ctrl at the corner launches")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << QPoint(0, 0)
        << QPoint(0, 0) << 1;
    // The press still turns the label red and the release turns it back, but a release outside the
    // label launches nothing.
    QTest::newRow("left press released off the label")
        << Qt::LeftButton << Qt::KeyboardModifiers() << centre << QPoint(-20, -20) << 0;
    // Buttons other than the left recolour the label in the same way without launching.
    QTest::newRow("right button") << Qt::RightButton << Qt::KeyboardModifiers() << centre << centre << 0;
    QTest::newRow("middle button with Alt")
        << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::AltModifier) << QPoint(3, 2) << QPoint(3, 2) << 0;
}

void tst_HomePage::pressAndReleaseRecolour()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, shift);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, launches);

    makeForm();
    m_form->SSTab1->setCurrentIndex(2);
    ClickLabel* const link = m_form->Label14;
    const QPoint centre = link->rect().center();
    QCOMPARE(textColour(link), blue);

    QTest::mousePress(link, button, shift, press == QPoint(-1, -1) ? centre : press);
    QCOMPARE(textColour(link), red);
    // The launch belongs to the release: at this point even a left press must have started
    // nothing.
    QCOMPARE(m_fake->launchedAddresses().size(), 0);
    QTest::mouseRelease(link, button, shift, release == QPoint(-1, -1) ? centre : release);
    QCOMPARE(textColour(link), blue);
    QCOMPARE(m_fake->launchedAddresses().size(), launches);
}

void tst_HomePage::blueByTheTimeOfTheLaunch_data()
{
    QTest::addColumn<bool>("startSucceeds");
    QTest::newRow("browser started") << true;
    QTest::newRow("failure message shown") << false;
}

void tst_HomePage::blueByTheTimeOfTheLaunch()
{
    QFETCH(bool, startSucceeds);

    m_fake->startSucceeds = startSucceeds;
    makeForm();
    // The callbacks below hold references to these locals, while the fake lives on until
    // cleanup(), so they must not run once this function has returned.
    QList<QColor> atStart;
    QList<QColor> atMessage;
    // Set after makeForm() because they read m_form, which is null until then.
    m_fake->onStartProcess = [&] { atStart << textColour(m_form->Label14); };
    m_fake->onMessageBox = [&] { atMessage << textColour(m_form->Label14); };

    clickLink();

    // One entry means one attempt, made when the label was already blue again. The list is the
    // same when the start fails, as the attempt comes before its result is known.
    QCOMPARE(atStart, QList<QColor>{blue});
    QCOMPARE(atMessage, startSucceeds ? QList<QColor>{} : QList<QColor>{blue});
}

QTEST_MAIN(tst_HomePage)
#include "tst_homepage.moc"
