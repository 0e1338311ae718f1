#include "fakeplatform.h"
#include "form1.h"
#include "tabcontrol.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace miv;

namespace {

// Who carries out a step: calls to the widgets' setters, or simulated mouse or key events.
enum class Driver { Program, Mouse, Keyboard };

QString driverName(Driver driver)
{
    switch (driver) {
    case Driver::Program:
        return QStringLiteral("program");
    case Driver::Mouse:
        return QStringLiteral("mouse");
    case Driver::Keyboard:
        return QStringLiteral("keyboard");
    }
    // Reached only by a value outside the enumeration; the switch covers the three named ones.
    return {};
}

} // namespace

// Lets a Driver be a column of the test table.
Q_DECLARE_METATYPE(Driver)

class tst_BrowserPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void transitions_data();
    void transitions();
    void tabStopsAtTheSelectedOptionOnly_data();
    void tabStopsAtTheSelectedOptionOnly();

private:
    // Runs one step of a scenario; false when the step could not be done.
    bool run(const QString& step, Driver driver);
    // False when the widget does not get the focus within a second, as a disabled one does not.
    bool focus(QWidget* widget);
    // Some widget must have the focus already; the callers make sure of it with focus() or
    // hasFocus().
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Why the panel is not in `state`, or nothing when it is.
    QString mismatch(const QString& state) const;
    QString focusName() const;

    std::unique_ptr<test::FakePlatform> m_fake;
    std::unique_ptr<Form1> m_form;
    // What Text1 and Text2 should hold: read from the new window in init, replaced by the "type"
    // steps and compared by mismatch, also while the fields are disabled.
    QString m_text1;
    QString m_text2;
};

void tst_BrowserPanel::init()
{
    m_fake = std::make_unique<test::FakePlatform>();
    m_form = std::make_unique<Form1>(*m_fake);
    // Brings the panel's page to the front, since controls on a hidden page cannot take the focus.
    m_form->SSTab1->setCurrentIndex(1);
    m_text1 = m_form->Text1->text();
    m_text2 = m_form->Text2->text();
}

void tst_BrowserPanel::cleanup()
{
    // The form refers to the platform, so it has to go first.
    m_form.reset();
    m_fake.reset();
}

bool tst_BrowserPanel::focus(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    // The focus may arrive only once the window system has made the window active, so this waits
    // instead of asking once.
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 1000);
}

// Keys go where the keyboard focus is, as a user's do.
void tst_BrowserPanel::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

QString tst_BrowserPanel::focusName() const
{
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        return QStringLiteral("nothing");
    // The focus on the row of tabs lies in the tab bar inside SSTab1, so it is reported under the
    // name of the tab control.
    return widget == m_form->SSTab1->tabBar() ? QStringLiteral("SSTab1") : widget->objectName();
}

// Steps: "check" and "uncheck" Check2, select "Option1" or "Option2", "type1 TEXT"
// and "type2 TEXT" replace a path; "click Check2" and "right-click Option2" are
// mouse-only, "key Up" and "key Down" press an arrow on the selected option.
bool tst_BrowserPanel::run(const QString& step, Driver driver)
{
    Form1& f = *m_form;
    if (step == u"check" || step == u"uncheck") {
        const bool checked = step == u"check";
        switch (driver) {
        case Driver::Program:
            f.Check2->setChecked(checked);
            return true;
        case Driver::Mouse:
            // A click toggles whatever the state is, and so does the space key below. With these
            // drivers "check" must therefore meet an unchecked box, and "uncheck" a checked one;
            // only the program sets the value outright.
            test::clickIndicator(f.Check2);
            return true;
        case Driver::Keyboard:
            if (!focus(f.Check2))
                return false;
            pressKey(Qt::Key_Space);
            return true;
        }
    }
    if (step == u"Option1" || step == u"Option2") {
        QRadioButton* const target = step == u"Option1" ? f.Option1 : f.Option2;
        switch (driver) {
        case Driver::Program:
            target->setChecked(true);
            return true;
        case Driver::Mouse:
            test::clickIndicator(target);
            return true;
        case Driver::Keyboard: {
            // The keyboard enters the group at its selected option, and the arrow keys move on
            // from there.
            QRadioButton* const selected = f.Option1->isChecked() ? f.Option1 : f.Option2;
            if (!focus(selected))
                return false;
            // An arrow would leave the option that is already selected, so re-selecting it takes
            // the space key.
            if (target == selected)
                pressKey(Qt::Key_Space);
            else
                pressKey(target == f.Option2 ? Qt::Key_Down : Qt::Key_Up);
            // The arrow has to carry the focus to the target; otherwise the step counts as not
            // done.
            return target->hasFocus();
        }
        }
    }
    if (step.startsWith(u"type1 ") || step.startsWith(u"type2 ")) {
        QLineEdit* const field = step.startsWith(u"type1") ? f.Text1 : f.Text2;
        // Cuts off the six characters of "type1 " and keeps the rest as it is: "type1  D:\Web
        // Browsers\ie.exe " has two blanks after the word, so the path begins with one and ends
        // with one.
        const QString text = step.mid(6);
        (field == f.Text1 ? m_text1 : m_text2) = text;
        // setText also works on a disabled field, which the scenarios run only by the program rely
        // on.
        if (driver == Driver::Program) {
            field->setText(text);
            return true;
        }
        if (driver == Driver::Mouse)
            QTest::mouseClick(field, Qt::LeftButton);
        else if (!focus(field))
            return false;
        // A click does not focus a disabled field; without this check the keys would go to some
        // other widget.
        if (!field->hasFocus())
            return false;
        // Selects the old text, so that the typed one replaces it instead of being added to it.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        return true;
    }
    // The same click as "check" by mouse, under a name that promises no change, for use on the
    // disabled box. This step and the two kinds below ignore the driver.
    if (step == u"click Check2") {
        test::clickIndicator(f.Check2);
        return true;
    }
    if (step == u"right-click Option2") {
        test::clickIndicator(f.Option2, Qt::RightButton);
        return true;
    }
    if (step == u"key Up" || step == u"key Down") {
        QRadioButton* const selected = f.Option1->isChecked() ? f.Option1 : f.Option2;
        if (!focus(selected))
            return false;
        // Whether the focus moved is not asked here, unlike for "Option1" and "Option2": at the
        // end of the group it must stay where it is.
        pressKey(step == u"key Up" ? Qt::Key_Up : Qt::Key_Down);
        return true;
    }
    // An unknown step fails the test, so a misspelt one cannot pass unnoticed.
    return false;
}

// States: "0" and "1" have Option1 selected with Check2 unchecked or checked;
// "2/0" and "2/1" have Option2 selected, Check2 unchecked or checked.
QString tst_BrowserPanel::mismatch(const QString& state) const
{
    const Form1& f = *m_form;
    // The state must be one of the four strings exactly, as it is only compared and not parsed.
    const bool option1 = state == u"0" || state == u"1";
    const bool checked = state == u"1" || state == u"2/1";
    // In the order of PanelSnapshot's fields. For "2/1", option1 is false and checked true: Check2
    // keeps its mark but is disabled, Text1 is disabled and Text2 enabled. For "1" the two are
    // true: Check2 and Text1 are enabled and Text2 is not.
    const test::PanelSnapshot expected{option1, int(checked), option1, m_text1, option1 && checked, m_text2, !option1};
    const test::PanelSnapshot shown = test::PanelSnapshot::of(f);
    QStringList wrong;
    if (shown != expected)
        wrong << shown.toString();
    // The snapshot holds only Option1, so Option2 is compared on its own: it must be the opposite.
    if (f.Option2->isChecked() == option1)
        wrong << QStringLiteral("Option2 %1").arg(f.Option2->isChecked());
    return wrong.join(QStringLiteral("; "));
}

void tst_BrowserPanel::transitions_data()
{
    QTest::addColumn<Driver>("driver");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("states"); // after each step

    const QList<Driver> everyone{Driver::Program, Driver::Mouse, Driver::Keyboard};
    const QList<Driver> user{Driver::Mouse, Driver::Keyboard};
    // steps[i] leads to states[i], so the two lists must have the same length.
    struct Scenario
    {
        const char* name;
        QStringList steps;
        QStringList states;
        QList<Driver> drivers;
    };
    // Driver::Program stands alone where a disabled control is changed, which a user cannot do. In
    // the long scenario on kept paths, the nine steps pass through the states 1, 1, 2/1, 2/1, 1,
    // 0, 2/0, 0 and 1, and the typed paths are expected in both fields all along.
    const QList<Scenario> scenarios{
        {"checking and unchecking Check2 switches Text1 at once",
         {"check", "uncheck", "check"},
         {"1", "0", "1"},
         everyone},
        {"Option2 with Check2 unchecked, then Option1", {"Option2", "Option1"}, {"2/0", "0"}, everyone},
        {"the check mark survives a visit to Option2", {"check", "Option2", "Option1"}, {"1", "2/1", "1"}, everyone},
        {"re-selecting the selected Option1 changes nothing",
         {"Option1", "check", "Option1"},
         {"0", "1", "1"},
         everyone},
        {"re-selecting the selected Option2 changes nothing",
         {"check", "Option2", "Option2"},
         {"1", "2/1", "2/1"},
         everyone},
        {"paths are kept while their fields are disabled",
         {"check", "type1  D:\\Web Browsers\\ie.exe ", "Option2", "type2 /opt/my browser/run", "Option1", "uncheck",
          "Option2", "Option1", "check"},
         {"1", "1", "2/1", "2/1", "1", "0", "2/0", "0", "1"},
         everyone},
        {"paths set by the program into disabled fields are kept",
         {"type1 a b", "type2  c ", "Option2", "Option1"},
         {"0", "0", "2/0", "0"},
         {Driver::Program}},
        // Check2_Click enables Text1 only under Option1, whoever sets Check2.
        {"the program checking Check2 under Option2 leaves Text1 disabled",
         {"Option2", "check", "Option1", "Option2", "uncheck", "Option1"},
         {"2/0", "2/1", "1", "2/1", "2/0", "0"},
         {Driver::Program}},
        {"a click on the disabled Check2 changes nothing",
         {"check", "Option2", "click Check2", "Option1"},
         {"1", "2/1", "2/1", "1"},
         {Driver::Mouse}},
        {"a right-click on Option2 selects nothing",
         {"right-click Option2", "check", "right-click Option2"},
         {"0", "1", "1"},
         {Driver::Mouse}},
        {"the arrow keys stop at the ends of the group",
         {"key Up", "key Down", "key Down", "key Up", "key Up"},
         {"0", "2/0", "2/0", "0", "0"},
         {Driver::Keyboard}},
    };
    for (const Scenario& scenario : scenarios) {
        for (Driver driver : scenario.drivers) {
            // The driver goes into the row's name to keep the names apart: a scenario for three
            // drivers gives rows ending in (program), (mouse) and (keyboard).
            QTest::addRow("%s (%s)", scenario.name, qPrintable(driverName(driver)))
                << driver << scenario.steps << scenario.states;
        }
    }
}

void tst_BrowserPanel::transitions()
{
    QFETCH(Driver, driver);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    // The loop below indexes states by the position in steps.
    QCOMPARE(steps.size(), states.size());

    // Setters work on a hidden window, but the focus and simulated input need one that is shown
    // and active.
    if (driver != Driver::Program) {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // A new window has to start with Option1 selected and Check2 unchecked; the scenarios count on
    // it.
    QString wrong = mismatch(QStringLiteral("0"));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at start: ") + wrong));

    for (qsizetype i = 0; i < steps.size(); ++i) {
        QVERIFY2(run(steps[i], driver), qPrintable(QStringLiteral("cannot do \"%1\"").arg(steps[i])));
        // Compared after every step and not just at the end, so a failure names the step that
        // caused it.
        wrong = mismatch(states[i]);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("after \"%1\", expecting state %2: %3").arg(steps[i], states[i], wrong)));
    }
    // The choice is stored only when the window unloads.
    QVERIFY(m_fake->writes.isEmpty());
}

void tst_BrowserPanel::tabStopsAtTheSelectedOptionOnly_data()
{
    QTest::addColumn<QStringList>("steps"); // by the program, except the mouse and keyboard steps
    QTest::addColumn<QStringList>("stops"); // after the tab control, before it comes round again

    // Option2 is left out because it is not selected, and Text1 because it is disabled until
    // Check2 is checked.
    QTest::newRow("state 0") << QStringList{} << QStringList{"Check1", "Option1", "Check2"};
    QTest::newRow("state 1") << QStringList{"check"} << QStringList{"Check1", "Option1", "Check2", "Text1"};
    // Under Option2 both Check2 and Text1 are disabled, so Tab goes from the option straight to
    // Text2.
    QTest::newRow("state 2") << QStringList{"Option2"} << QStringList{"Check1", "Option2", "Text2"};
    QTest::newRow("state 2 with Check2 checked")
        << QStringList{"check", "Option2"} << QStringList{"Check1", "Option2", "Text2"};
    QTest::newRow("state 1 after a visit to Option2")
        << QStringList{"check", "Option2", "Option1"} << QStringList{"Check1", "Option1", "Check2", "Text1"};
    QTest::newRow("state 2 reached by the arrow keys")
        << QStringList{"key Down"} << QStringList{"Check1", "Option2", "Text2"};
    // Qt moved the group's tab stop to the option that took the focus, selected or not.
    QTest::newRow("state 0 after a right-click on Option2")
        << QStringList{"right-click Option2"} << QStringList{"Check1", "Option1", "Check2"};
}

void tst_BrowserPanel::tabStopsAtTheSelectedOptionOnly()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stops);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Driver::Program also suits "key Down" and "right-click Option2", as run does not look at the
    // driver for these.
    for (const QString& step : std::as_const(steps))
        QVERIFY(run(step, Driver::Program));

    QStringList forward;
    QVERIFY(focus(m_form->SSTab1->tabBar()));
    // Ten presses are more than the longest expected round, so the loop ends even if the focus
    // never returns to the tabs.
    for (int i = 0; i < 10; ++i) {
        pressKey(Qt::Key_Tab);
        if (focusName() == u"SSTab1")
            break;
        forward << focusName();
    }
    QCOMPARE(forward, stops);
    // The round must have closed; the backward walk starts from here.
    QCOMPARE(focusName(), QStringLiteral("SSTab1"));

    QStringList backward;
    for (int i = 0; i < 10; ++i) {
        // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier.
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        if (focusName() == u"SSTab1")
            break;
        // Put in front, so that the stops read in forward order: Check2, Option1, Check1 become
        // Check1, Option1, Check2 and can be compared with the same list.
        backward.prepend(focusName());
    }
    QCOMPARE(backward, stops);
}

QTEST_MAIN(tst_BrowserPanel)
#include "tst_browserpanel.moc"
