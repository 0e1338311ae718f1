// A long random sequence of user events against the shown window on the
// recording fake: clicks, presses and releases with every button on every
// control and tab, pointer moves, typing, editing keys and pastes. After every
// event the rules that always hold are checked: the browser panel is in one of
// its states, a conversion writes its whole result or, after the warning, "000"
// into all three fields, the beeps match the successful conversions made with
// Check1 checked, and typing never takes a field past its limit. A close by the
// Exit label or the close box saves, and the next window must show the same.

#include "checkvalue.h"
#include "clicklabel.h"
#include "conversionrules.h"
#include "failure.h"
#include "fakeplatform.h"
#include "form1.h"
#include "forminvariants.h"
#include "limitedlineedit.h"
#include "numbertext.h"
#include "picturebox.h"
#include "tabcontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

using namespace miv;
using miv::test::FakePlatform;

class tst_Soak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void randomUserEvents_data();
    void randomUserEvents();

private:
    struct Fields
    {
        QString rate, dollars, rubles;
    };

    bool startWindow();
    void step();
    void clickSomewhere();
    void pressOrRelease();
    void moveSomewhere();
    void typeText();
    void pressEditingKey();
    void paste();
    void directStep();
    void checkConversion(bool toRubles);
    QString checkAfterStep();

    int below(int n) { return int(m_random() % quint32(n)); }
    // Each draw in a statement of its own: the order of a call's arguments is the compiler's choice.
    QPoint randomPointIn(const QSize& size)
    {
        const int x = below(size.width());
        return {x, below(size.height())};
    }
    QString randomText();
    QWidget* randomVisibleTarget(QPoint* position);
    Qt::MouseButton randomButton();
    Qt::KeyboardModifiers randomModifiers();
    Fields fields() const { return {m_form->txtK->text(), m_form->txtS->text(), m_form->txtR->text()}; }

    std::unique_ptr<FakePlatform> m_fake;
    std::unique_ptr<Form1> m_form;
    std::mt19937 m_random;
    int m_realEventShare = 100; // percent of the steps

    // What the window held before the current step, and what the step did.
    Fields m_before;
    test::SavedState m_savedBefore;
    QString m_action;
    bool m_limitApplies = true;
    bool m_conversionFailed = false;
    qsizetype m_boxesBefore = 0;
    qsizetype m_launchesBefore = 0; // browser starts asked for before this step
    QString m_problem; // the first rule broken inside a handler

    int m_expectedBeeps = 0;
    int m_successes = 0;
    int m_failures = 0;
    int m_restarts = 0;
    int m_otherBrowserSteps = 0;
    QList<int> m_tabsSeen;
};

namespace {

QtMessageHandler passOn = nullptr;

// A right click on a field opens its context menu, which the offscreen platform
// cannot raise or give the keyboard to; it says so every time.
void quietAboutMenus(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message == u"This plugin does not support grabbing the keyboard"
            || message == u"This plugin does not support raise()"))
        return;
    if (passOn)
        passOn(type, context, message);
}

} // namespace

void tst_Soak::initTestCase() { passOn = qInstallMessageHandler(quietAboutMenus); }

void tst_Soak::cleanupTestCase() { qInstallMessageHandler(passOn); }

void tst_Soak::init()
{
    m_fake = std::make_unique<FakePlatform>(QLocale::system());
    m_expectedBeeps = m_successes = m_failures = m_restarts = m_otherBrowserSteps = 0;
    m_tabsSeen.clear();
    m_problem.clear();
}

void tst_Soak::cleanup()
{
    m_form.reset();
    m_fake.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

bool tst_Soak::startWindow()
{
    m_fake->beeps = 0;
    m_expectedBeeps = 0;
    m_form = std::make_unique<Form1>(*m_fake);
    // While the warning is open, nothing of the failed conversion is written yet.
    m_fake->onMessageBox = [this] {
        const Fields now = fields();
        if (m_problem.isEmpty() && m_fake->messageBoxes.last().style == MessageStyle::Exclamation
            && (now.rate != m_before.rate || now.dollars != m_before.dollars || now.rubles != m_before.rubles))
            m_problem = QStringLiteral("fields \"%1\" \"%2\" \"%3\" while the warning is open")
                            .arg(now.rate, now.dollars, now.rubles);
    };
    connect(m_form->Label4, &ClickLabel::clicked, this, [this] { checkConversion(true); });
    connect(m_form->Label5, &ClickLabel::clicked, this, [this] { checkConversion(false); });
    m_form->show();
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form.get());
}

void tst_Soak::randomUserEvents_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("realEvents"); // percent of the steps
    QTest::addColumn<QStringList>("stored"); // Kurs, Beep, Browser, BPath; empty: nothing stored

    QTest::newRow("first run, nothing stored") << 20240601u << 50000 << 30 << QStringList();
    // A rate of more digits than the single-precision form keeps, in an exponent form that every locale reads.
    QTest::newRow("long rate, greyed beep and another browser stored")
        << 20240602u << 50000 << 30
        << QStringList{QStringLiteral("3112345678e-8"), QStringLiteral("2"), QStringLiteral("2"),
                       QStringLiteral("/usr/bin/firefox")};
}

void tst_Soak::randomUserEvents()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(int, realEvents);
    QFETCH(QStringList, stored);
    // A longer or another run by hand (README.md, "Fuzzing and soak").
    bool ok = false;
    if (const int more = qEnvironmentVariableIntValue("MIV_SOAK_STEPS", &ok); ok && more > 0)
        steps = more;
    if (const int other = qEnvironmentVariableIntValue("MIV_SOAK_SEED", &ok); ok)
        seed += quint32(other);

    const char* const keys[] = {"Kurs", "Beep", "Browser", "BPath"};
    for (qsizetype i = 0; i < stored.size(); ++i)
        m_fake->setSetting(QLatin1StringView(keys[i]), stored[i]);
    m_random.seed(seed);
    m_realEventShare = realEvents;
    QVERIFY(startWindow());
    QCOMPARE(m_form->txtK->text(), test::restoredRate(stored.value(0), *m_fake));

    for (int n = 1; n <= steps; ++n) {
        step();
        const QString wrong = m_problem.isEmpty() ? checkAfterStep() : m_problem;
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("seed %1, step %2 (%3): %4").arg(seed).arg(n).arg(m_action, wrong)));
        // Now and then let the window paint and handle what it has posted to itself.
        if (n % 512 == 0)
            QCoreApplication::processEvents();
    }

    // The last window closes the ordinary way; the next start must show what it saved.
    const test::SavedState saved = test::savedState(*m_form);
    m_form->module().SaveSettings();
    QCOMPARE(test::storedChoiceViolation(saved, m_fake->setting(QStringLiteral("Browser")),
                                         m_fake->setting(QStringLiteral("BPath"))),
             QString());
    m_form.reset();
    Form1 again(*m_fake);
    test::SavedState expected = saved;
    expected.rate = test::restoredRate(saved.rate, *m_fake);
    QCOMPARE(test::savedState(again).toString(), expected.toString());
    QCOMPARE(test::panelViolation(again), QString());

    // A sequence that never converted, failed, restarted or left the first panel state proves little.
    qInfo("%d conversions, %d failures, %d restarts, %d steps with another browser", m_successes, m_failures,
          m_restarts, m_otherBrowserSteps);
    QVERIFY(m_successes > steps / 100);
    QVERIFY(m_failures > steps / 100);
    QVERIFY(m_restarts >= steps / 10000);
    QVERIFY(m_otherBrowserSteps > steps / 100);
    QCOMPARE(m_tabsSeen.size(), 3);
}

void tst_Soak::step()
{
    m_before = fields();
    m_savedBefore = test::savedState(*m_form);
    m_boxesBefore = m_fake->messageBoxes.size();
    m_launchesBefore = m_fake->launchedAddresses().size();
    m_limitApplies = true;
    m_conversionFailed = false;
    m_fake->startSucceeds = below(2) == 0;

    // Real events go the whole way through Qt, painting included, which makes them
    // slow; the rest call what those events end in, so that the run stays short.
    if (below(100) >= m_realEventShare) {
        directStep();
        return;
    }
    const int kind = below(100);
    if (kind < 35)
        clickSomewhere();
    else if (kind < 42)
        pressOrRelease();
    else if (kind < 62)
        moveSomewhere();
    else if (kind < 80)
        typeText();
    else if (kind < 93)
        pressEditingKey();
    else if (kind < 99)
        paste();
    else if (below(50) == 0) {
        m_action = QStringLiteral("close box");
        m_form->close();
    } else {
        m_action = QStringLiteral("nothing");
    }
}

QWidget* tst_Soak::randomVisibleTarget(QPoint* position)
{
    Form1& f = *m_form;
    QTabBar* const tabs = f.SSTab1->tabBar();
    const int choice = below(100);
    if (choice < 12) {
        const int tab = below(3);
        const QRect r = tabs->tabRect(tab);
        *position = tabs->mapTo(&f, r.topLeft() + randomPointIn(r.size()));
        m_action += QStringLiteral(" tab %1").arg(tab);
        return tabs;
    }
    // The convert labels and the fields they read are where most of the clicks go;
    // the Exit label, which ends the window, gets few.
    QList<QWidget*> candidates;
    if (choice < 40)
        candidates = {f.Label4, f.Label5, f.Label4, f.Label5, f.txtK, f.txtS, f.txtR};
    else if (choice < 40 + (below(4) == 0))
        candidates = {f.Label6};
    else
        candidates = {f.Label1, f.Label2,  f.Label3,  f.Label4,  f.Label5,  f.Label7,  f.Label8,  f.Label15, f.txtK,
                      f.txtS,   f.txtR,    f.Check1,  f.Option1, f.Check2,  f.Text1,   f.Option2, f.Text2,   f.lblVer,
                      f.Label9, f.Label10, f.Label11, f.Label12, f.Label13, f.Label14, f.Picture1};
    QList<QWidget*> shown;
    for (QWidget* w : std::as_const(candidates)) {
        if (w->isVisible())
            shown.append(w);
    }
    QWidget* const target = shown.isEmpty() ? f.SSTab1 : shown[below(int(shown.size()))];
    *position = target->mapTo(&f, randomPointIn(target->size()));
    m_action += u' ' + target->objectName();
    return target;
}

Qt::MouseButton tst_Soak::randomButton()
{
    const Qt::MouseButton buttons[] = {Qt::LeftButton,   Qt::LeftButton, Qt::LeftButton,   Qt::RightButton,
                                       Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton};
    return buttons[below(std::size(buttons))];
}

Qt::KeyboardModifiers tst_Soak::randomModifiers()
{
    const Qt::KeyboardModifiers modifiers[]
        = {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
    return modifiers[below(std::size(modifiers))];
}

void tst_Soak::clickSomewhere()
{
    m_action = QStringLiteral("click");
    QPoint position;
    randomVisibleTarget(&position);
    const Qt::MouseButton button = randomButton();
    m_action += QStringLiteral(" button %1").arg(int(button));
    QTest::mouseClick(m_form->windowHandle(), button, randomModifiers(), position);
}

// A press and its release may land on different controls, or far apart.
void tst_Soak::pressOrRelease()
{
    QPoint position;
    const bool press = below(2) == 0;
    m_action = press ? QStringLiteral("press") : QStringLiteral("release");
    randomVisibleTarget(&position);
    const Qt::MouseButton button = randomButton();
    m_action += QStringLiteral(" button %1").arg(int(button));
    if (press)
        QTest::mousePress(m_form->windowHandle(), button, randomModifiers(), position);
    else
        QTest::mouseRelease(m_form->windowHandle(), button, randomModifiers(), position);
}

void tst_Soak::moveSomewhere()
{
    QPoint position;
    m_action = QStringLiteral("move");
    if (below(3) == 0) {
        position = randomPointIn(m_form->size());
        m_action += QStringLiteral(" to %1,%2").arg(position.x()).arg(position.y());
    } else {
        randomVisibleTarget(&position);
    }
    QTest::mouseMove(m_form->windowHandle(), position);
}

QString tst_Soak::randomText()
{
    const QLocale locale = m_fake->locale();
    const auto pick = [this](QStringView from, int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += from[below(int(from.size()))];
        return text;
    };
    switch (below(9)) {
    case 0:
        return pick(u"0123456789", 1 + below(6));
    case 1:
    case 2: { // numbers as the user's locale writes them, so that many conversions succeed
        const double fraction = double(m_random()) / 4294967296.0;
        const int exponent = below(40) - 10;
        const double sign = below(4) == 0 ? -1 : 1;
        return NumberToText(sign * std::ldexp(fraction, exponent), locale);
    }
    case 3: {
        const QString whole = pick(u"0123456789", 1 + below(3));
        return whole + locale.decimalPoint() + pick(u"0123456789", 1 + below(3));
    }
    case 4:
        return pick(u",.-+eE ", 1 + below(2));
    case 5:
        return pick(u"abcxyzЖЩё", 1 + below(4));
    case 6:
        return pick(u"0123456789,.-+eE abcЖ\t", 10 + below(40));
    case 7: {
        const QString extremes[] = {QStringLiteral("1E308"), QStringLiteral("1e-30"), QStringLiteral("9E307"),
                                    QStringLiteral("0"),     QStringLiteral("-0"),    QStringLiteral("1e999")};
        return extremes[below(std::size(extremes))];
    }
    default: {
        const int length = 2 + below(200);
        return QString(length, QChar(u'0' + below(10)));
    }
    }
}

void tst_Soak::typeText()
{
    QWidget* const focus = m_form->focusWidget() ? m_form->focusWidget() : m_form.get();
    const QString text = randomText();
    m_action = QStringLiteral("type \"%1\" into %2").arg(text, focus->objectName());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(focus, c.toLatin1());
        else // a key of a Cyrillic layout, say
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void tst_Soak::pressEditingKey()
{
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool undoes;
    };
    const Key keys[] = {
        {Qt::Key_Backspace, Qt::NoModifier, false},  {Qt::Key_Delete, Qt::NoModifier, false},
        {Qt::Key_Left, Qt::NoModifier, false},       {Qt::Key_Right, Qt::ShiftModifier, false},
        {Qt::Key_Home, Qt::NoModifier, false},       {Qt::Key_End, Qt::ShiftModifier, false},
        {Qt::Key_A, Qt::ControlModifier, false},     {Qt::Key_Tab, Qt::NoModifier, false},
        {Qt::Key_Backtab, Qt::ShiftModifier, false}, {Qt::Key_Space, Qt::NoModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},     {Qt::Key_Escape, Qt::NoModifier, false},
        {Qt::Key_Up, Qt::NoModifier, false},         {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_X, Qt::ControlModifier, false},     {Qt::Key_C, Qt::ControlModifier, false},
        {Qt::Key_Z, Qt::ControlModifier, true},      {Qt::Key_Y, Qt::ControlModifier, true},
    };
    const Key& key = keys[below(std::size(keys))];
    QWidget* const focus = m_form->focusWidget() ? m_form->focusWidget() : m_form.get();
    m_action = QStringLiteral("key %1 modifiers %2 on %3")
                   .arg(int(key.key), 0, 16)
                   .arg(int(key.modifiers), 0, 16)
                   .arg(focus->objectName());
    // Undo and redo bring back an earlier text, which may be one the program set, longer than the limit.
    m_limitApplies = !key.undoes;
    QTest::keyClick(focus, key.key, key.modifiers);
}

void tst_Soak::paste()
{
    QWidget* const focus = m_form->focusWidget() ? m_form->focusWidget() : m_form.get();
    const QString text = randomText();
    QGuiApplication::clipboard()->setText(text);
    m_action = QStringLiteral("paste \"%1\" into %2").arg(text, focus->objectName());
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
}

// One user action by the function that its event would end in.
void tst_Soak::directStep()
{
    Form1& f = *m_form;
    const int kind = below(100);
    if (kind < 25) {
        const bool toRubles = below(2) == 0;
        m_action = toRubles ? QStringLiteral("Label4_Click") : QStringLiteral("Label5_Click");
        if (toRubles)
            f.Label4_Click();
        else
            f.Label5_Click();
        checkConversion(toRubles);
        return;
    }
    if (kind < 60) {
        // Editing as the user does it: these go through the field's typing limit.
        QList<LimitedLineEdit*> fields;
        for (LimitedLineEdit* field : {f.txtK, f.txtS, f.txtR, f.Text1, f.Text2}) {
            if (field->isVisible() && field->isEnabled())
                fields.append(field);
        }
        if (fields.isEmpty()) {
            m_action = QStringLiteral("no field to edit");
            return;
        }
        LimitedLineEdit* const field = fields[below(int(fields.size()))];
        const int edit = below(12);
        const QString text = edit < 5 ? randomText() : QString();
        m_action = QStringLiteral("edit %1 of %2 \"%3\"").arg(edit).arg(field->objectName(), text);
        switch (edit) {
        case 0:
        case 1:
        case 2:
            field->insert(text);
            break;
        case 3:
            field->selectAll();
            field->insert(text);
            break;
        case 4:
            QGuiApplication::clipboard()->setText(text);
            field->paste();
            break;
        case 5:
            field->backspace();
            break;
        case 6:
            field->del();
            break;
        case 7: {
            const int start = below(int(field->text().size()) + 1);
            field->setSelection(start, below(6) - 2);
        } break;
        case 8: {
            const bool mark = below(2) == 0;
            field->cursorForward(mark, below(5) - 2);
        } break;
        case 9:
            field->cut();
            break;
        default:
            m_limitApplies = false; // undo and redo may bring back a text the program set
            if (below(2) == 0)
                field->undo();
            else
                field->redo();
            break;
        }
        return;
    }
    if (kind < 75) {
        // A click on a box or an option that the user can reach.
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* button :
             std::initializer_list<QAbstractButton*>{f.Check1, f.Option1, f.Check2, f.Option2}) {
            if (button->isVisible() && button->isEnabled())
                buttons.append(button);
        }
        if (buttons.isEmpty()) {
            m_action = QStringLiteral("no button to click");
            return;
        }
        QAbstractButton* const button = buttons[below(int(buttons.size()))];
        m_action = QStringLiteral("click() on ") + button->objectName();
        button->click();
        return;
    }
    if (kind < 85) {
        const Qt::MouseButton button = randomButton();
        const Qt::KeyboardModifiers modifiers = randomModifiers();
        const QPoint at{below(200) - 50, below(60) - 20}; // braces: evaluated in order
        m_action = QStringLiteral("pointer handler %1").arg(kind);
        switch (kind % 7) {
        case 0:
            f.Label4_MouseDown(button, modifiers, at);
            break;
        case 1:
            f.Label4_MouseMove(button, modifiers, at);
            break;
        case 2:
            f.Label5_MouseDown(button, modifiers, at);
            break;
        case 3:
            f.Label5_MouseMove(button, modifiers, at);
            break;
        case 4:
            f.SSTab1_MouseMove(button, modifiers, at);
            break;
        case 5:
            f.Label14_MouseDown(button, modifiers, at);
            break;
        default:
            f.Label14_MouseUp(button, modifiers, at);
            break;
        }
        return;
    }
    if (kind < 90) {
        m_action = QStringLiteral("Label14_Click");
        f.Label14_Click();
        return;
    }
    if (kind < 95) {
        const int tab = below(3);
        m_action = QStringLiteral("select tab %1").arg(tab);
        f.SSTab1->setCurrentIndex(tab);
        return;
    }
    if (kind < 99) {
        LimitedLineEdit* const field = std::array{f.txtK, f.txtS, f.txtR}[below(3)];
        m_action = field->objectName() + QStringLiteral("_Click");
        if (field == f.txtK)
            f.txtK_Click();
        else if (field == f.txtS)
            f.txtS_Click();
        else
            f.txtR_Click();
        return;
    }
    if (below(20) == 0) {
        m_action = QStringLiteral("Label6_Click");
        f.Label6_Click();
    } else {
        m_action = QStringLiteral("nothing");
    }
}

// Runs right after the window's own click handler of Label4 or Label5.
void tst_Soak::checkConversion(bool toRubles)
{
    const Fields now = fields();
    const qsizetype boxes = m_fake->messageBoxes.size() - m_boxesBefore;
    // The window hands the fields as they were to the conversion's rule and
    // shows what it gives; the rule's own cases are its library's tests.
    std::optional<QString> result;
    try {
        result = toRubles ? dollarsToRubles(m_before.dollars, m_before.rate, m_fake->locale())
                          : rublesToDollars(m_before.rubles, m_before.rate, m_fake->locale());
    } catch (const Failure&) {
    }

    // The program may write a result longer than the field's typing limit.
    m_limitApplies = false;
    QString wrong;
    if (result) {
        const Fields expected = toRubles ? Fields{m_before.rate, m_before.dollars, *result}
                                         : Fields{m_before.rate, *result, m_before.rubles};
        if (boxes != 0)
            wrong = QStringLiteral("a conversion that should succeed showed a box");
        else if (now.rate != expected.rate || now.dollars != expected.dollars || now.rubles != expected.rubles)
            wrong = QStringLiteral("fields \"%1\" \"%2\" \"%3\" after a conversion that should give \"%4\"")
                        .arg(now.rate, now.dollars, now.rubles, *result);
        ++m_successes;
        if (checkValue(m_form->Check1) == 1)
            ++m_expectedBeeps;
    } else {
        const QString reset = QStringLiteral("000");
        if (boxes != 1 || m_fake->messageBoxes.last().style != MessageStyle::Exclamation)
            wrong = QStringLiteral("a failed conversion showed %1 boxes").arg(boxes);
        else if (now.rate != reset || now.dollars != reset || now.rubles != reset)
            wrong = QStringLiteral("fields \"%1\" \"%2\" \"%3\" after a failure, not \"000\"")
                        .arg(now.rate, now.dollars, now.rubles);
        ++m_failures;
        m_conversionFailed = true;
    }
    if (m_problem.isEmpty() && !wrong.isEmpty())
        m_problem = wrong;
}

QString tst_Soak::checkAfterStep()
{
    if (m_form->isUnloaded()) {
        // Closed by the Exit label or the close box: saved, and the next start shows it all again.
        test::SavedState expected = m_savedBefore;
        expected.rate = test::restoredRate(m_savedBefore.rate, *m_fake);
        if (m_form->isVisible())
            return QStringLiteral("the window is still shown after unloading");
        if (QString wrong = test::storedChoiceViolation(m_savedBefore, m_fake->setting(QStringLiteral("Browser")),
                                                        m_fake->setting(QStringLiteral("BPath")));
            !wrong.isEmpty())
            return wrong;
        m_form.reset();
        if (!startWindow())
            return QStringLiteral("the next window does not become active");
        ++m_restarts;
        const test::SavedState restored = test::savedState(*m_form);
        if (!(restored == expected))
            return QStringLiteral("saved %1, the next start shows %2").arg(expected.toString(), restored.toString());
        return test::panelViolation(*m_form);
    }

    if (QString wrong = test::panelViolation(*m_form); !wrong.isEmpty())
        return wrong;
    if (m_form->Option2->isChecked())
        ++m_otherBrowserSteps;
    if (!m_tabsSeen.contains(m_form->SSTab1->currentIndex()))
        m_tabsSeen.append(m_form->SSTab1->currentIndex());

    // Only the conversions show the warning box, and each is followed by the reset.
    const Fields now = fields();
    for (qsizetype i = m_boxesBefore; i < m_fake->messageBoxes.size(); ++i) {
        const FakePlatform::MessageBox& box = m_fake->messageBoxes[i];
        if (box.style == MessageStyle::Exclamation && !m_conversionFailed)
            return QStringLiteral("a warning box without a failed conversion");
        if (box.style == MessageStyle::Exclamation
            && (now.rate != u"000" || now.dollars != u"000" || now.rubles != u"000"))
            return QStringLiteral("a warning box without the reset");
        // A path that the link refuses (relative, with a folder in it) is never started: its box is due.
        if (box.style == MessageStyle::Stop && m_fake->startSucceeds
            && m_fake->launchedAddresses().size() > m_launchesBefore)
            return QStringLiteral("a stop box although the browser started");
        if (box.style == MessageStyle::Stop
            && (now.rate != m_before.rate || now.dollars != m_before.dollars || now.rubles != m_before.rubles))
            return QStringLiteral("the failed browser start changed the fields");
    }
    if (m_fake->beeps != m_expectedBeeps)
        return QStringLiteral("%1 beeps for %2 successful conversions with Check1 checked")
            .arg(m_fake->beeps)
            .arg(m_expectedBeeps);

    // What the user types or pastes never takes a field past its limit.
    if (m_limitApplies) {
        const std::pair<const LimitedLineEdit*, const QString*> limited[]
            = {{m_form->txtK, &m_before.rate}, {m_form->txtS, &m_before.dollars}, {m_form->txtR, &m_before.rubles}};
        for (const auto& [field, before] : limited) {
            const qsizetype allowed = std::max<qsizetype>(field->typingLimit(), before->size());
            if (field->text().size() > allowed)
                return QStringLiteral("%1 holds %2 characters after \"%3\"")
                    .arg(field->objectName())
                    .arg(field->text().size())
                    .arg(*before);
        }
    }
    return {};
}

QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"
