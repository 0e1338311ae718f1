// Presses and releases go through the window as the pointer's moves do, so the
// control that was pressed holds the mouse until the release, as it does for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "clicklabel.h"
#include "colours.h"
#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "picturebox.h"
#include "shell.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace miv;

namespace {

// Not black, so that a label still at its start colour is told apart from one reset to black.
const QColor startColour(0, 110, 40);
// The colours the labels take on: black when Label4 or Label5 is reset, blue for the one under the
// pointer, red after a press.
const QColor black(0, 0, 0);
const QColor blue(0, 0, 255);
const QColor red(255, 0, 0);

// One thing the user does with the pointer. A place is a control's objectName,
// or "surface" (bare tab control), "tabs" (a tab caption) or "beside tabs"
// (the row of tabs right of the captions).
struct Step
{
    // Move, Press and Release need a place; LeaveWindow and ShowTab do not, and perform() handles
    // them before it looks one up.
    enum Kind { Move, Press, Release, LeaveWindow, ShowTab } kind = Move;
    QString place;
    Qt::MouseButton button = Qt::LeftButton;
    // Holds any combination of modifier keys, not just Shift.
    Qt::KeyboardModifiers shift = Qt::NoModifier;
    QPoint nudge; // from the place's own point, so that a second move to it is a move
    // Read only for ShowTab, as the index of the tab to bring up.
    int tab = 0;
};

Step move(const char* place, QPoint nudge = {})
{
    // The braces fill the fields of Step in the order they are declared, so reordering that struct
    // changes what these helpers build.
    return {Step::Move, QString::fromLatin1(place), Qt::NoButton, Qt::NoModifier, nudge};
}
Step press(const char* place, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers shift = {})
{
    return {Step::Press, QString::fromLatin1(place), button, shift};
}
Step release(const char* place, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers shift = {})
{
    return {Step::Release, QString::fromLatin1(place), button, shift};
}
Step leaveWindow() { return {Step::LeaveWindow}; }
// Changes the tab without the pointer, so a path can hide a label while its colour is still that
// of the last move.
Step showTab(int tab)
{
    Step step{Step::ShowTab};
    step.tab = tab;
    return step;
}

using Path = QList<Step>;

// DragToStart presses at the row's own point and releases at the left end of the field.
enum class Gesture { Click, DoubleClick, DragToStart };

// The object names of the controls on each tab. tabSurfaceAlone_data() makes a row from each name,
// so a control missing here is not tested, and a name that does not exist aborts the run in
// control().
const QStringList mainTab{"Label1", "Label2", "Label3",  "Label4", "Label5", "Label6",
                          "Label7", "Label8", "Label15", "txtK",   "txtS",   "txtR"};
const QStringList optionsTab{"Check1", "Option1", "Check2", "Text1", "Option2", "Text2"};
const QStringList informationTab{"lblVer", "Label9", "Label10", "Label11", "Label12", "Label13", "Label14", "Picture1"};

} // namespace

// Makes the types usable as test table columns; with Step known, its list type Path is usable too.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Gesture)

class tst_PointerFeedback : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() and cleanupTestCase() once around the whole class, but init() and
    // cleanup() around each row of each test.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pointerPaths_data();
    void pointerPaths();
    void everyButtonPresses_data();
    void everyButtonPresses();
    void tabSurfaceAlone_data();
    void tabSurfaceAlone();
    void redThroughTheClick_data();
    void redThroughTheClick();
    void doubleClickClicksOnce_data();
    void doubleClickClicksOnce();
    void paintsTheColour_data();
    void paintsTheColour();

    void clickSelectsFromStart_data();
    void clickSelectsFromStart();
    void tenDigitResultKeepsItsLastDigit();
    void keyboardFocusDoesNotSelect_data();
    void keyboardFocusDoesNotSelect();
    void otherButtonsDoNotSelect();

private:
    QWidget* control(const QString& name) const;
    QPoint surfacePoint() const;
    void moveTo(const QString& place, QPoint nudge = {});
    // Gives the widget that is to receive the event together with a point in that widget's own
    // coordinates.
    std::pair<QWidget*, QPoint> resolve(const QString& place) const;
    void perform(const Step& step);
    QPoint fieldPoint(const QLineEdit* field, const QString& where) const;

    // The palette as it was before initTestCase() changed it, kept so that it can be put back at
    // the end.
    QPalette m_appPalette;
    // Where the last Move step ended, in screen coordinates. LeaveWindow starts from here.
    QPoint m_lastPointer;
    // Declared before the form, which is built on it. Members are destroyed in reverse order, so
    // the form goes first even if cleanup() has not run.
    std::unique_ptr<test::FakePlatform> m_fake;
    std::unique_ptr<Form1> m_form;
};

void tst_PointerFeedback::initTestCase()
{
    setUpApplication(*qApp);
    // Some rows close the only window through Label6. With Qt's default setting that would ask the
    // application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Saved after setUpApplication(), so the copy includes whatever that call did to the palette.
    m_appPalette = QApplication::palette();
    QPalette palette = m_appPalette;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, startColour);
    // Has to happen before init() builds a form, so that the labels begin in startColour and an
    // untouched label can be told from one reset to black.
    QApplication::setPalette(palette);
}

void tst_PointerFeedback::cleanupTestCase() { QApplication::setPalette(m_appPalette); }

// A fresh fake and form for each row: colours, beeps and message boxes start from nothing and no
// row depends on the one before.
void tst_PointerFeedback::init()
{
    m_fake = std::make_unique<test::FakePlatform>();
    m_form = std::make_unique<Form1>(*m_fake);
    m_form->show();
    // Showing a window is asynchronous. Mouse events go through the window and need it exposed,
    // and the focus checks need it active, so both are awaited.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Start every test from the strip of the window that the tab control leaves
    // free, so that no test's first move lands where the last test's pointer stopped.
    const QPoint corner(m_form->width() - 1, m_form->height() - 1);
    // Makes sure that the corner really is free of controls; a move over one could change colours
    // before the test begins.
    QVERIFY(!m_form->childAt(corner));
    QTest::mouseMove(m_form.get(), corner);
}

void tst_PointerFeedback::cleanup()
{
    // The form is destroyed while the fake it was built on still exists.
    m_form.reset();
    m_fake.reset();
    // Waits until the old windows are gone, so that none is left to take the next row's pointer
    // events or focus.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

QWidget* tst_PointerFeedback::control(const QString& name) const
{
    auto* widget = m_form->findChild<QWidget*>(name);
    // A wrong name ends the whole run at once, so callers can use the result without a null check.
    // They cast it to the class they expect, which the name has to match.
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// A point of the tab control where none of the shown tab's controls lies.
QPoint tst_PointerFeedback::surfacePoint() const
{
    // The first choice is halfway between Label4 and Label5 at the middle height of Label4: if
    // Label4 ended at x 100 and Label5 began at 120, x would be 110.
    const TabControl* tabs = m_form->SSTab1;
    const QRect left = m_form->Label4->geometry();
    const QPoint between((left.right() + m_form->Label5->geometry().left()) / 2, left.center().y());
    // childAt() passes over hidden widgets, so the answer depends on the tab now showing. On
    // another tab one of its own controls may cover this gap, and the search below takes over.
    if (!tabs->childAt(between))
        return between;
    // Searches a grid with a spacing of 3 pixels, stopping above the tab bar so that the row of
    // captions is not taken for bare surface.
    for (int y = 2; y < tabs->tabBar()->y(); y += 3) {
        for (int x = 2; x < tabs->width(); x += 3) {
            if (!tabs->childAt(x, y))
                return {x, y};
        }
    }
    // qFatal() does not return, so no value has to follow it.
    qFatal("the tab control has no bare surface");
}

std::pair<QWidget*, QPoint> tst_PointerFeedback::resolve(const QString& place) const
{
    QTabBar* bar = m_form->SSTab1->tabBar();
    // These special names are tested first; any other text is looked up as an object name.
    if (place == u"surface")
        return {m_form->SSTab1, surfacePoint()};
    if (place == u"tabs")
        return {bar, bar->tabRect(1).center()};
    if (place == u"beside tabs") {
        // The right edge of the last caption is in the bar's coordinates and is converted to those
        // of the tab control. The point then lies midway to Label6: an edge at 200 and Label6 at
        // 260 would give 230.
        const int lastTab = bar->mapTo(m_form->SSTab1, bar->tabRect(bar->count() - 1).topRight()).x();
        return {m_form->SSTab1, QPoint((lastTab + m_form->Label6->x()) / 2, bar->geometry().center().y())};
    }
    QWidget* widget = control(place);
    return {widget, widget->rect().center()};
}

// Carries out one step. The checks in here leave only this function when they fail, so a caller
// running several steps has to ask QtTest whether the test has failed.
void tst_PointerFeedback::perform(const Step& step)
{
    if (step.kind == Step::ShowTab) {
        m_form->SSTab1->setCurrentIndex(step.tab);
        return;
    }
    if (step.kind == Step::LeaveWindow) {
        // The platform's own pointer, which tells the window when it leaves;
        // it first has to learn that it is over the window.
        QCursor::setPos(m_lastPointer);
        // The waits let the window system deliver the enter and the leave. Without the first one,
        // the second condition could hold from the start and no leave would have been seen.
        QTRY_VERIFY(m_form->underMouse());
        // A point 40 pixels to the left of the window, at half its height.
        QCursor::setPos(m_form->mapToGlobal(QPoint(-40, m_form->height() / 2)));
        QTRY_VERIFY(!m_form->underMouse());
        return;
    }
    // Looked up when the step runs and not when the row is built, because "surface" can be a
    // different point after a ShowTab step.
    auto [widget, point] = resolve(step.place);
    QVERIFY2(widget->isVisible(), qPrintable(step.place + QStringLiteral(" is not shown")));
    // With a centre at (30, 10), a nudge of (3, 2) aims at (33, 12).
    point += step.nudge;
    // The named parts of the tab control must not lie under one of its controls.
    if (widget == m_form->SSTab1 || widget == m_form->SSTab1->tabBar()) {
        // The point is mapped to the tab control and looked up there. Nothing found means bare
        // surface, and the tab bar itself is allowed too; any other child would take the event
        // instead of the intended part.
        const QWidget* under = m_form->SSTab1->childAt(widget->mapTo(m_form->SSTab1, point));
        QVERIFY2(!under || under == m_form->SSTab1->tabBar(), qPrintable(step.place + QStringLiteral(" is covered")));
    }
    switch (step.kind) {
    case Step::Move:
        QTest::mouseMove(widget, point);
        // Kept in screen coordinates because QCursor::setPos() expects them.
        m_lastPointer = widget->mapToGlobal(point);
        break;
    case Step::Press:
        QTest::mousePress(widget, step.button, step.shift, point);
        break;
    case Step::Release:
        QTest::mouseRelease(widget, step.button, step.shift, point);
        break;
    // ShowTab and LeaveWindow returned earlier and do not get here.
    default:
        break;
    }
}

void tst_PointerFeedback::moveTo(const QString& place, QPoint nudge)
{
    Step step{Step::Move, place};
    step.nudge = nudge;
    perform(step);
}

void tst_PointerFeedback::pointerPaths_data()
{
    // The colour columns hold the state after the whole path, not after each step. The number of
    // conversions is counted by beeps.
    QTest::addColumn<Path>("path");
    QTest::addColumn<QColor>("label4");
    QTest::addColumn<QColor>("label5");
    QTest::addColumn<QColor>("label6");
    QTest::addColumn<int>("conversions");
    QTest::addColumn<bool>("closed");

    const QColor start = startColour;
    const QPoint aside(3, 2);

    // Label4 and Label5 turn black although the pointer has not touched them, while Label6 keeps
    // its start colour: the surface resets just the first two.
    QTest::newRow("first move over the tab surface resets to black")
        << Path{move("surface")} << black << black << start << 0 << false;
    QTest::newRow("tab surface to Label4")
        << Path{move("surface"), move("Label4")} << blue << black << start << 0 << false;
    QTest::newRow("tab surface to Label4 and back")
        << Path{move("surface"), move("Label4"), move("surface", aside)} << black << black << start << 0 << false;
    QTest::newRow("tab surface to Label5 and back")
        << Path{move("surface"), move("Label5"), move("surface", aside)} << black << black << start << 0 << false;
    // No surface lies between the two moves, so the move over Label5 itself has to turn Label4
    // black.
    QTest::newRow("Label4 straight to Label5")
        << Path{move("Label4"), move("Label5")} << black << blue << start << 0 << false;
    QTest::newRow("Label5 straight to Label4")
        << Path{move("Label5"), move("Label4")} << blue << black << start << 0 << false;
    // A text field does not reset anything. Label4 stays blue until the pointer reaches the tab
    // surface or Label5.
    QTest::newRow("Label4 to a text field")
        << Path{move("Label4"), move("txtS")} << blue << black << start << 0 << false;
    QTest::newRow("Label4 across every other control of the main tab")
        << Path{move("Label4"), move("txtK"),   move("txtS"),   move("txtR"),   move("Label1"), move("Label2"),
                move("Label3"), move("Label6"), move("Label7"), move("Label8"), move("Label15")}
        << blue << black << start << 0 << false;
    // Nothing changes at all, not even to black, which shows that an ordinary label does not pass
    // the move on as one over the surface.
    QTest::newRow("over Label1 alone") << Path{move("Label1")} << start << start << start << 0 << false;
    // Leaving the window is no move over the surface, so the blue stays.
    QTest::newRow("Label4 out of the window")
        << Path{move("Label4"), leaveWindow()} << blue << black << start << 0 << false;
    QTest::newRow("Label4 to a tab caption")
        << Path{move("Label4"), move("tabs")} << black << black << start << 0 << false;
    QTest::newRow("Label5 to the row of tabs beside the captions")
        << Path{move("Label5"), move("beside tabs")} << black << black << start << 0 << false;
    // Label4 is hidden by now, but its colour is still reset by a move over the surface of another
    // tab.
    QTest::newRow("Label4, then the options tab's own surface")
        << Path{move("Label4"), showTab(1), move("surface")} << black << black << start << 0 << false;
    // A disabled widget does not handle mouse events itself, so a move over Text1 could reach its
    // parent. The blue that remains shows that it does not count as a move over the surface.
    QTest::newRow("Label4, then the options tab's controls, disabled Text1 first")
        << Path{move("Label4"),  showTab(1),     move("Text1"),   move("Check1"),
                move("Option1"), move("Check2"), move("Option2"), move("Text2")}
        << blue << black << start << 0 << false;
    QTest::newRow("Label5, then the information tab's own surface")
        << Path{move("Label5"), showTab(2), move("surface")} << black << black << start << 0 << false;
    QTest::newRow("Label5, then the information tab's controls")
        << Path{move("Label5"), showTab(2),      move("Picture1"), move("lblVer"),
                move("Label9"), move("Label10"), move("Label12"),  move("Label14")}
        << black << blue << start << 0 << false;

    QTest::newRow("press on Label4 without moving")
        << Path{move("Label4"), press("Label4")} << red << black << start << 0 << false;
    // The release runs the conversion but does not change the colour; red lasts until the next
    // move.
    QTest::newRow("press and release on Label4 without moving")
        << Path{move("Label4"), press("Label4"), release("Label4")} << red << black << start << 1 << false;
    // The nudge makes this a real change of position. The same label then goes from red back to
    // blue.
    QTest::newRow("pressed Label4 turns blue at the next move over it")
        << Path{move("Label4"), press("Label4"), release("Label4"), move("Label4", aside)} << blue << black << start
        << 1 << false;
    // The right button colours the label like the left one but does not convert, hence 0
    // conversions.
    QTest::newRow("right-button press on Label5")
        << Path{move("Label5"), press("Label5", Qt::RightButton), release("Label5", Qt::RightButton)} << black << red
        << start << 0 << false;
    QTest::newRow("move over Label4 with the right button held")
        << Path{move("Label4"), press("Label4", Qt::RightButton), move("Label4", aside),
                release("Label4", Qt::RightButton)}
        << blue << black << start << 0 << false;
    // With a button held the colours follow the pointer as without one, not
    // the label that took the press.
    QTest::newRow("press on Label4 dragged onto Label5 and released there")
        << Path{move("Label4"), press("Label4"), move("Label5"), release("Label5")} << black << blue << start << 0
        << false;
    QTest::newRow("press on Label4 dragged onto the tab surface")
        << Path{move("Label4"), press("Label4"), move("surface"), release("surface")} << black << black << start << 0
        << false;
    // The field reports no move that would reset Label4, so red remains. The release is outside
    // the label and therefore is no click.
    QTest::newRow("press on Label4 dragged onto a field stays pressed")
        << Path{move("Label4"), press("Label4"), move("txtS"), release("txtS")} << red << black << start << 0 << false;
    // The surface took the press and holds the mouse, yet Label4 turns blue because it is the
    // control under the pointer.
    QTest::newRow("press on the tab surface dragged over Label4")
        << Path{move("surface"), press("surface"), move("Label4"), release("Label4")} << blue << black << start << 0
        << false;
    QTest::newRow("press in a field dragged over Label5")
        << Path{move("txtS"), press("txtS"), move("Label5"), release("Label5")} << black << blue << start << 0 << false;
    QTest::newRow("press on Label1 dragged over Label4, then the tab surface")
        << Path{move("Label1"), press("Label1"), move("Label4"), move("surface"), release("surface")} << black << black
        << start << 0 << false;
    // The red of Label6 outlasts moves over the surface and over Label4, and a release away from
    // it leaves the window open.
    QTest::newRow("press on Label6 released on the tab surface, then the pointer moves on")
        << Path{move("Label6"),     press("Label6"), move("surface"),
                release("surface"), move("Label4"),  move("surface", aside)}
        << black << black << red << 0 << false;
    QTest::newRow("press on Label6 dragged over Label4 and released there")
        << Path{move("Label6"), press("Label6"), move("Label4"), release("Label4")} << blue << black << red << 0
        << false;
    // Label4 and Label5 keep the start colour because the path touches neither of them nor the
    // surface. The release on Label6 is a click and closes the window.
    QTest::newRow("press released on Label6 closes the window")
        << Path{move("Label6"), press("Label6"), release("Label6")} << start << start << red << 0 << true;
}

void tst_PointerFeedback::pointerPaths()
{
    QFETCH(Path, path);
    QFETCH(QColor, label4);
    QFETCH(QColor, label5);
    QFETCH(QColor, label6);
    QFETCH(int, conversions);
    QFETCH(bool, closed);

    // Makes sure that building the form and the move in init() left the colours alone; otherwise
    // an expected start colour would prove nothing.
    for (ClickLabel* label : {m_form->Label4, m_form->Label5, m_form->Label6})
        QCOMPARE(textColour(label), startColour);

    for (const Step& step : std::as_const(path)) {
        perform(step);
        // A failed check inside perform() does not stop this loop by itself, and later steps would
        // act on a state the row did not intend.
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(textColour(m_form->Label4), label4);
    QCOMPARE(textColour(m_form->Label5), label5);
    QCOMPARE(textColour(m_form->Label6), label6);
    QCOMPARE(m_fake->beeps, conversions);
    // Closing the window does not destroy the form, which m_form owns until cleanup(), so it can
    // still be asked here.
    QCOMPARE(m_form->isUnloaded(), closed);
}

void tst_PointerFeedback::everyButtonPresses_data()
{
    // Three labels, four buttons and three sets of modifier keys give 36 rows.
    QTest::addColumn<QString>("label");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("shift");

    const QList<std::pair<Qt::MouseButton, const char*>> buttons{
        {Qt::LeftButton, "left"}, {Qt::RightButton, "right"}, {Qt::MiddleButton, "middle"}, {Qt::BackButton, "back"}};
    const QList<std::pair<Qt::KeyboardModifiers, const char*>> shifts{
        {Qt::NoModifier, "no shift key"},
        {Qt::ShiftModifier, "Shift"},
        {Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt"}};
    for (const char* label : {"Label4", "Label5", "Label6"}) {
        for (const auto& [button, buttonName] : buttons) {
            for (const auto& [shift, shiftName] : shifts) {
                QTest::addRow("%s, %s button, %s", label, buttonName, shiftName)
                    << QString::fromLatin1(label) << button << shift;
            }
        }
    }
}

void tst_PointerFeedback::everyButtonPresses()
{
    QFETCH(QString, label);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, shift);

    // The cast holds because the table names just the three labels listed below.
    auto* pressed = static_cast<ClickLabel*>(control(label));
    QList<ClickLabel*> others{m_form->Label4, m_form->Label5, m_form->Label6};
    others.removeOne(pressed);
    QSignalSpy clicks(pressed, &ClickLabel::clicked);

    moveTo(label);
    // Taken after the move, which may itself have recoloured the others: over Label4, Label5 is
    // already black. What follows then tests the press and the release alone.
    const QColor before[] = {textColour(others[0]), textColour(others[1])};
    QTest::mousePress(pressed, button, shift, pressed->rect().center());
    QCOMPARE(textColour(pressed), red);
    QTest::mouseRelease(pressed, button, shift, pressed->rect().center());
    QCOMPARE(textColour(pressed), red);
    QCOMPARE(textColour(others[0]), before[0]);
    QCOMPARE(textColour(others[1]), before[1]);
    // Only the primary button clicks; Label6's click closes the window.
    QCOMPARE(clicks.count(), button == Qt::LeftButton ? 1 : 0);
    // Any other button leaves the window open, even on Label6.
    QCOMPARE(m_form->isUnloaded(), button == Qt::LeftButton && pressed == m_form->Label6);
}

void tst_PointerFeedback::tabSurfaceAlone_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("reports");

    // The position in this list is the tab's index, so the order has to follow that of the tabs.
    // The three lists give 26 rows with no report, and each tab adds three places with one report,
    // 35 rows together.
    const QList<QStringList> members{mainTab, optionsTab, informationTab};
    for (int tab = 0; tab < members.size(); ++tab) {
        QTest::addRow("bare surface of tab %d", tab) << tab << QStringLiteral("surface") << 1;
        QTest::addRow("a caption, on tab %d", tab) << tab << QStringLiteral("tabs") << 1;
        QTest::addRow("the row beside the captions, on tab %d", tab) << tab << QStringLiteral("beside tabs") << 1;
        for (const QString& name : members[tab])
            QTest::addRow("%s on tab %d", qPrintable(name), tab) << tab << name << 0;
    }
}

// The tab control reports a move once, and only where none of its controls lies.
void tst_PointerFeedback::tabSurfaceAlone()
{
    QFETCH(int, tab);
    QFETCH(QString, place);
    QFETCH(int, reports);

    // The tab has to be showing before moveTo(), which looks for the place among visible controls.
    m_form->SSTab1->setCurrentIndex(tab);
    // Attached after the tab change, so that just the one move below is counted.
    QSignalSpy moves(m_form->SSTab1, &TabControl::mouseMove);
    moveTo(place);
    QCOMPARE(moves.count(), reports);
}

void tst_PointerFeedback::redThroughTheClick_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("dollars");
    QTest::addColumn<QString>("rubles");
    QTest::addColumn<bool>("fails");

    // clang-format off
    QTest::newRow("Label4 converts") << "Label4" << "100" << "100" << false;
    // A text that cannot be converted brings up one message box; the label has to be red while it
    // is open.
    QTest::newRow("Label4 fails on a text that is no number") << "Label4" << "abc" << "100" << true;
    QTest::newRow("Label5 converts") << "Label5" << "100" << "2550" << false;
    QTest::newRow("Label5 fails on an empty field") << "Label5" << "100" << "" << true;
    // clang-format on
}

void tst_PointerFeedback::redThroughTheClick()
{
    QFETCH(QString, label);
    QFETCH(QString, dollars);
    QFETCH(QString, rubles);
    QFETCH(bool, fails);

    auto* button = static_cast<ClickLabel*>(control(label));
    m_form->txtS->setText(dollars);
    m_form->txtR->setText(rubles);
    QList<QColor> seen;
    // Runs when the form shows a message box, which records the colour in the middle of the
    // failing click and not after it.
    m_fake->onMessageBox = [&] { seen.append(textColour(button)); };
    // The conversion's result is written while its handler runs.
    LimitedLineEdit* result = button == m_form->Label4 ? m_form->txtR : m_form->txtS;
    // Connected after the two setText() calls, so that their changes are not recorded. QLineEdit
    // emits this signal only when the text really changes.
    connect(result, &QLineEdit::textChanged, this, [&] { seen.append(textColour(button)); });

    moveTo(label);
    // The label is blue before the click, so any red seen during the handler comes from the press.
    QCOMPARE(textColour(button), blue);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());

    QCOMPARE(m_fake->messageBoxes.size(), fails ? 1 : 0);
    // Without this the loop below would pass on an empty list, with no colour ever looked at.
    QVERIFY(!seen.isEmpty());
    for (const QColor& colour : std::as_const(seen))
        QCOMPARE(colour, red);
    QCOMPARE(textColour(button), red);
    // Moved by (4, 1) from the centre, where the click took place, so that the pointer changes its
    // position and the label turns blue.
    moveTo(label, QPoint(4, 1));
    QCOMPARE(textColour(button), blue);
}

void tst_PointerFeedback::doubleClickClicksOnce_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("label");

    QTest::newRow("Label4 converts once") << 0 << "Label4";
    QTest::newRow("Label5 converts once") << 0 << "Label5";
    // Label14 is on the information tab, so the row shows tab 2 first. Its click launches an
    // address instead of converting.
    QTest::newRow("Label14 starts one browser") << 2 << "Label14";
}

// A double-click clicks once: its second press is no second click.
void tst_PointerFeedback::doubleClickClicksOnce()
{
    QFETCH(int, tab);
    QFETCH(QString, label);

    m_form->SSTab1->setCurrentIndex(tab);
    auto* button = static_cast<ClickLabel*>(control(label));
    QSignalSpy presses(button, &ClickLabel::mouseDown);
    QSignalSpy clicks(button, &ClickLabel::clicked);
    moveTo(label);
    QTest::mouseDClick(button, Qt::LeftButton, {}, button->rect().center());

    // Both presses are reported as mouseDown, so the single click is not the result of a lost
    // press.
    QCOMPARE(presses.count(), 2);
    QCOMPARE(clicks.count(), 1);
    // A conversion beeps and Label14 launches an address, so one sum serves the three rows: 1 + 0
    // for Label4 and Label5, 0 + 1 for Label14.
    QCOMPARE(m_fake->beeps + m_fake->launchedAddresses().size(), 1);
}

void tst_PointerFeedback::paintsTheColour_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("under the pointer") << Path{move("Label4")} << blue;
    // The right button gives the red without starting a conversion.
    QTest::newRow("pressed") << Path{move("Label4"), press("Label4", Qt::RightButton),
                                     release("Label4", Qt::RightButton)}
                             << red;
    // The path does not go over Label4, the label that is examined; moving to Label5 resets it to
    // black.
    QTest::newRow("reset") << Path{move("Label5")} << black;
}

// The colour is the one the label's text is drawn in, not just a stored value.
void tst_PointerFeedback::paintsTheColour()
{
    QFETCH(Path, path);
    QFETCH(QColor, colour);

    for (const Step& step : std::as_const(path))
        perform(step);

    ClickLabel* label = m_form->Label4;
    // Inside the flat border, which has a colour of its own.
    const QImage text
        = label->grab(label->rect().adjusted(1, 1, -1, -1)).toImage().convertToFormat(QImage::Format_RGB32);
    // Counts the pixels that have exactly the expected colour, and those still in the start
    // colour. Smoothed edges of the letters are blends and match neither.
    int exact = 0;
    int stale = 0;
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            // Drops the alpha byte, so that just red, green and blue are compared.
            const QRgb pixel = text.pixel(x, y) & RGB_MASK;
            exact += pixel == (colour.rgb() & RGB_MASK);
            stale += pixel == (startColour.rgb() & RGB_MASK);
        }
    }
    // A minimum and not an exact number, since the count depends on the font and its smoothing.
    QVERIFY2(exact > 20, qPrintable(QStringLiteral("%1 pixels in %2").arg(exact).arg(colour.name())));
    // Not one pixel may keep the start colour, which would mean that part of the text was not
    // repainted.
    QCOMPARE(stale, 0);
}

QPoint tst_PointerFeedback::fieldPoint(const QLineEdit* field, const QString& where) const
{
    // The points lie just inside the ends: x is 3 for "start", and 76 for "end" in a field 80
    // pixels wide. For a short text, "end" is to the right of its last character. Any other word
    // gives the centre.
    const int middle = field->height() / 2;
    if (where == u"start")
        return {3, middle};
    if (where == u"end")
        return {field->width() - 4, middle};
    return field->rect().center();
}

void tst_PointerFeedback::clickSelectsFromStart_data()
{
    // A click selects at most the first 5 characters in txtK and the first 9 in txtS and txtR,
    // wherever it lands. The typed column then shows what the selection replaces and what is left
    // behind it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("where");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");

    // clang-format off
    const Gesture click = Gesture::Click;
    QTest::newRow("txtK short, at the start")
        << "txtK" << "25" << false << "start" << click << "25" << "30" << "30";
    QTest::newRow("txtK full, in the middle, already focused")
        << "txtK" << "25,50" << true << "middle" << click << "25,50" << "7" << "7";
    // setText() may put in more than can be typed. Of "1234567" the first five are selected, so
    // typing 9 replaces them and leaves "967".
    QTest::newRow("txtK over-long, past the end")
        << "txtK" << "1234567" << false << "end" << click << "12345" << "9" << "967";
    QTest::newRow("txtK over-long, at the start, already focused")
        << "txtK" << "1234567" << true << "start" << click << "12345" << "0" << "067";
    QTest::newRow("txtS short, in the middle")
        << "txtS" << "100" << false << "middle" << click << "100" << "250" << "250";
    QTest::newRow("txtS short, past the end, already focused")
        << "txtS" << "100" << true << "end" << click << "100" << "5" << "5";
    QTest::newRow("txtS full, past the end")
        << "txtS" << "123456789" << false << "end" << click << "123456789" << "1" << "1";
    QTest::newRow("txtS over-long, at the start, already focused")
        << "txtS" << "12345678,9" << true << "start" << click << "12345678," << "0" << "09";
    // Dragging would select by itself whatever the pointer passed over; the outcome is still the
    // first nine characters.
    QTest::newRow("txtS over-long, dragged from the end to the start")
        << "txtS" << "12345678,9" << false << "end" << Gesture::DragToStart << "12345678," << "4" << "49";
    QTest::newRow("txtR empty")
        << "txtR" << "" << false << "middle" << click << "" << "12" << "12";
    QTest::newRow("txtR full, at the start, already focused")
        << "txtR" << "2550,0001" << true << "start" << click << "2550,0001" << "8" << "8";
    // Nine of ten digits are selected. The first 0 replaces them and leaves "09", and the next two
    // go in after it: "009", then "0009".
    QTest::newRow("txtR over-long, in the middle")
        << "txtR" << "1358024679" << false << "middle" << click << "135802467" << "000" << "0009";
    // A double-click in a line edit normally selects the whole word, here ten digits. The expected
    // selection remains nine.
    QTest::newRow("txtR over-long, double-clicked in the middle")
        << "txtR" << "1358024679" << false << "middle" << Gesture::DoubleClick << "135802467" << "1" << "19";
    // clang-format on
}

void tst_PointerFeedback::clickSelectsFromStart()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, focused);
    QFETCH(QString, where);
    QFETCH(Gesture, gesture);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    QFETCH(QString, result);

    auto* edit = static_cast<LimitedLineEdit*>(control(field));
    edit->setText(text);
    if (focused) {
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // Puts the cursor at the end and drops any selection that came with the focus, so the
        // selection checked later is the click's work.
        edit->end(false);
    }
    const QPoint point = fieldPoint(edit, where);
    switch (gesture) {
    case Gesture::Click:
        QTest::mouseClick(edit, Qt::LeftButton, {}, point);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(edit, Qt::LeftButton, {}, point);
        break;
    case Gesture::DragToStart:
        QTest::mousePress(edit, Qt::LeftButton, {}, point);
        QTest::mouseMove(edit, fieldPoint(edit, QStringLiteral("start")));
        QTest::mouseRelease(edit, Qt::LeftButton, {}, fieldPoint(edit, QStringLiteral("start")));
        break;
    }

    // In the rows that did not set the focus beforehand, the click itself has to bring it.
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), selected);
    // With nothing selected, selectionStart() returns -1, so the empty row has to skip this check.
    if (!selected.isEmpty())
        QCOMPARE(edit->selectionStart(), 0);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
}

void tst_PointerFeedback::tenDigitResultKeepsItsLastDigit()
{
    m_form->txtS->setText(QStringLiteral("123456789"));
    m_form->txtK->setText(QStringLiteral("11"));
    QTest::mouseClick(m_form->Label4, Qt::LeftButton);
    // 123456789 times 11 is 1358024679, one digit more than can be typed into the field, and it is
    // still written in full.
    QCOMPARE(m_form->txtR->text(), QStringLiteral("1358024679"));

    QTest::mouseClick(m_form->txtR, Qt::LeftButton, {}, fieldPoint(m_form->txtR, QStringLiteral("end")));
    QCOMPARE(m_form->txtR->selectedText(), QStringLiteral("135802467"));
    // The first keystroke replaces nine digits; the ninth typed one finds the field full.
    QTest::keyClicks(m_form->txtR, QStringLiteral("987654321"));
    // The first 9 leaves "99" and the next seven digits make it "987654329", which is nine
    // characters. The final 1 no longer fits and is dropped.
    QCOMPARE(m_form->txtR->text(), QStringLiteral("987654329"));
}

void tst_PointerFeedback::keyboardFocusDoesNotSelect_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("into txtK from the tabs") << "txtK" << "1234567";
    QTest::newRow("into txtS from txtK") << "txtS" << "12345678,9";
    QTest::newRow("into txtR from txtS") << "txtR" << "1358024679";
    // clang-format on
}

void tst_PointerFeedback::keyboardFocusDoesNotSelect()
{
    QFETCH(QString, field);
    QFETCH(QString, text);

    auto* edit = static_cast<LimitedLineEdit*>(control(field));
    edit->setText(text);
    QSignalSpy clicks(edit, &LimitedLineEdit::clicked);
    // Waits until the window has given some widget the focus, so that this does not happen later
    // and undo the step below.
    QTRY_VERIFY(QApplication::focusWidget());
    // The expected tab order. Each tested field has a predecessor in this list, which gets the
    // focus first so that a single Tab leads into the field.
    const QList<QWidget*> chain{m_form->SSTab1->tabBar(), m_form->txtK, m_form->txtS, m_form->txtR};
    chain[chain.indexOf(edit) - 1]->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    QTRY_VERIFY(edit->hasFocus());
    // Arriving by keyboard must not count as a click, because the click is what selects from the
    // start.
    QCOMPARE(clicks.count(), 0);
    // The field's own select-all on Tab, not the click's first 5 or 9 characters.
    QCOMPARE(edit->selectedText(), text);
}

void tst_PointerFeedback::otherButtonsDoNotSelect()
{
    LimitedLineEdit* edit = m_form->txtS;
    edit->setText(QStringLiteral("12345678,9"));
    edit->setFocus(Qt::OtherFocusReason);
    // Clears any selection that the focus may have made; the last check would otherwise not tell
    // who selected the text.
    edit->end(false);
    QSignalSpy clicks(edit, &LimitedLineEdit::clicked);
    QTest::mouseClick(edit, Qt::MiddleButton, {}, fieldPoint(edit, QStringLiteral("end")));
    QCOMPARE(clicks.count(), 0);
    // The middle button neither reports a click nor selects the first nine characters.
    QVERIFY(!edit->hasSelectedText());
}

// Creates the QApplication that the widgets and initTestCase() need. The include after it brings
// in the generated code for the Q_OBJECT class defined in this source file.
QTEST_MAIN(tst_PointerFeedback)
#include "tst_pointerfeedback.moc"
