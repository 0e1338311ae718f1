/*
 * Leaves text uncommitted in a field of a visible Form1, does what a user might do next, and
 * checks that the composed text was taken into the field. Both tests are driven by tables whose
 * rows hold functions as well as strings: the action to perform and, in the first test, what to do
 * beforehand and how to read the result. compose() brings the field into the half-typed state,
 * which needs the keyboard focus, so init() shows and activates a new form for each row. The first
 * table checks that the composed text reaches conversions, launches and the stored rate; the
 * second checks how much of it is kept when the field is nearly full.
 */
#include "fakeplatform.h"
#include "form1.h"
#include "shell.h"
#include "tabcontrol.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>

using namespace miv;

// What an input method is still composing in a field is read as part of it: the
// user sees it there. The labels that are clicked never take the focus, so
// nothing but the program itself ends the composition before a handler reads
// the field.
class tst_InputMethod : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first form is built, whereas init() and cleanup() run round each data
    // row, so no text, focus or setting passes from one row to the next.
    void initTestCase();
    void init();
    void cleanup();

    void composedTextIsRead_data();
    void composedTextIsRead();
    void commitAtTheLimit_data();
    void commitAtTheLimit();

private:
    // Declared before m_form so that it outlives the form, which is built on it.
    std::unique_ptr<test::FakePlatform> m_platform;
    std::unique_ptr<Form1> m_form;
};

namespace {

// The start of an absolute path to a browser, as the system writes one.
#ifdef Q_OS_WIN
const QString browserStart = QStringLiteral("C:\\Programs\\fire");
#else
// Absolute, and completed by the row that composes "fox", so the expected program is the whole
// path and a launch that missed the composition would show up as a path ending in "fire".
const QString browserStart = QStringLiteral("/usr/bin/fire");
#endif

using Act = std::function<void(Form1&)>;
using Read = std::function<QString(Form1&, const test::FakePlatform&)>;

void clickTab(Form1& form, int index)
{
    QTabBar* tabs = form.SSTab1->tabBar();
    // Clicks the tab itself instead of setting the index, so the tab bar receives a press and a
    // release as it would from a user.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// The field shows `typed` followed by `composing`, which the input method has
// not yet committed, with the text cursor after both, as while the user types.
void compose(LimitedLineEdit* field, const QString& typed, const QString& composing)
{
    field->setFocus();
    // A field in a window that is not active reports no focus, so this also checks that init()
    // activated the form. A failure returns from compose() only, and the calling test runs on.
    QVERIFY(field->hasFocus());
    field->setText(typed);
    // `false` moves the cursor without selecting; committed text would replace a selection instead
    // of following `typed`.
    field->end(false);
    // Puts the cursor behind the composed text, at position 3 for "fox"; the length of 1 makes it
    // visible.
    QInputMethodEvent event(
        composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(composing.size()), 1, QVariant())});
    QCoreApplication::sendEvent(field, &event);
    // Confirms the starting state: with "2" typed and "5" composing the field shows 25, yet text()
    // is "2" and only preedit() holds the "5".
    QCOMPARE(field->text(), typed);
    QCOMPARE(field->preedit(), composing);
}

} // namespace

// Lets the two function types be used as test data columns. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Read)

void tst_InputMethod::initTestCase() { setUpApplication(*qApp); }

void tst_InputMethod::init()
{
    m_platform = std::make_unique<test::FakePlatform>();
    m_form = std::make_unique<Form1>(*m_platform);
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    // Activation may come later than show(), so this handles events until the window is active or
    // the wait times out.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void tst_InputMethod::cleanup()
{
    // The form is destroyed while its platform still exists.
    m_form.reset();
    m_platform.reset();
}

void tst_InputMethod::composedTextIsRead_data()
{
    // The object name of the field, which the test looks up with findChild().
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("composing");
    QTest::addColumn<Act>("before"); // what the user does before typing
    QTest::addColumn<Act>("act");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("expected");

    // A function that does nothing, not an empty std::function, which would throw when the test
    // calls it.
    const Act nothing = [](Form1&) {};
    // Runs after compose(). Setting txtS from code leaves the focus and the composition in txtK,
    // so the click finds the rate still composing: 4 times 25 gives the expected 100.
    const Act toRubles = [](Form1& f) {
        f.txtS->setText(QStringLiteral("4"));
        QTest::mouseClick(f.Label4, Qt::LeftButton);
    };
    const Act toDollars = [](Form1& f) { QTest::mouseClick(f.Label5, Qt::LeftButton); };
    const Read rubles = [](Form1& f, const test::FakePlatform&) { return f.txtR->text(); };
    const Read dollars = [](Form1& f, const test::FakePlatform&) { return f.txtS->text(); };
    // When the number of starts is not one, the count is returned as text, so the comparison fails
    // with a readable value instead of reading an element that may not exist.
    const Read started = [](Form1&, const test::FakePlatform& p) {
        return p.starts.size() == 1 ? p.starts[0].program : QStringLiteral("%1 starts").arg(p.starts.size());
    };
    const Read storedRate = [](Form1&, const test::FakePlatform& p) { return p.setting(QStringLiteral("Kurs")); };
    const Act otherBrowser = [](Form1& f) {
        clickTab(f, 1);
        // Aims at the round indicator, since a radio button does not respond over the whole of its
        // widget.
        QTest::mouseClick(f.Option2, Qt::LeftButton, {}, test::indicatorCentre(f.Option2));
        // compose() needs to focus Text2, which a disabled field would not accept.
        QVERIFY(f.Text2->isEnabled());
    };
    const Act linkClicked = [](Form1& f) {
        clickTab(f, 2);
        QTest::mouseClick(f.Label14, Qt::LeftButton);
    };

    // Seen with a Japanese engine: «Курс:» showed 25, 5 still composing, and the conversion gave 8.
    QTest::newRow("rate composing, then to rubles") << "txtK"
                                                    << "2"
                                                    << "5" << nothing << toRubles << rubles << "100";
    // «Рублев:» showed 1000, 000 still composing, and the conversion gave 0,04.
    QTest::newRow("rate composing, then a screen reader presses the label")
        << "txtK"
        << "2"
        << "5" << nothing << Act([](Form1& f) {
               f.txtS->setText(QStringLiteral("4"));
               // Triggers the label through its accessibility action, with no mouse press that
               // could end the composition on the way. Both the interface and its action part can
               // be null, hence the check before the call.
               QAccessibleInterface* label = QAccessible::queryAccessibleInterface(f.Label4);
               QVERIFY(label && label->actionInterface());
               label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
           })
        << rubles << "100";
    // "1" and "000" make 1000, and 40 is the result at the rate of 25 that a new form starts with.
    QTest::newRow("rubles composing, then to dollars") << "txtR"
                                                       << "1"
                                                       << "000" << nothing << toDollars << dollars << "40";
    // Nothing is committed beforehand, so text() is empty while the user sees 12. At the starting
    // rate of 25 that is 300.
    QTest::newRow("all of the amount composing, then to rubles") << "txtS"
                                                                 << ""
                                                                 << "12" << nothing << Act([](Form1& f) {
                                                                        // Any press ends the composition, as the right
                                                                        // button's does here.
                                                                        QTest::mouseClick(f.Label4, Qt::RightButton);
                                                                        // The right button has already committed the text,
                                                                        // so the left click that follows must not add it a
                                                                        // second time.
                                                                        QCOMPARE(f.txtS->text(), QStringLiteral("12"));
                                                                        QTest::mouseClick(f.Label4, Qt::LeftButton);
                                                                    })
                                                                 << rubles << "300";
    QTest::newRow("browser path composing, then the link on its tab")
        << "Text2" << browserStart << "fox" << otherBrowser << linkClicked << started << browserStart + "fox";
    // The rate is stored when the window closes, and the composition has to be committed before
    // that: "3" and "0" give 30, not 3.
    QTest::newRow("rate composing when the window closes")
        << "txtK"
        << "3"
        << "0" << nothing << Act([](Form1& f) { f.close(); }) << storedRate << "30";
}

void tst_InputMethod::composedTextIsRead()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, composing);
    QFETCH(Act, before);
    QFETCH(Act, act);
    QFETCH(Read, read);
    QFETCH(QString, expected);

    Form1& form = *m_form;
    // Comes before compose() because it may enable the field and change tabs, which would disturb
    // a composition already under way.
    before(form);
    auto* edit = form.findChild<LimitedLineEdit*>(field);
    QVERIFY(edit);
    compose(edit, typed, composing);
    act(form);

    QCOMPARE(read(form, *m_platform), expected);
    QVERIFY2(m_platform->messageBoxes.isEmpty(), "the conversion failed");
    // The composed text is now ordinary text, neither lost nor doubled. In the row that closes the
    // window the field can still be read, as m_form owns the form until cleanup().
    QCOMPARE(edit->text(), typed + composing);
    QVERIFY(edit->preedit().isEmpty());
}

// The composition is the user's typing: whatever commits it, what fits the
// field's limit goes in, as typing stops at the limit key by key.
void tst_InputMethod::commitAtTheLimit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("composing");
    QTest::addColumn<Act>("commit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // "Kurs" once the window has closed; none where the rate was not changed

    // What an input method sends when the user presses Enter.
    const Act enter = [](Form1& f) {
        // Finds the field through the focus that compose() gave it, as the row's function receives
        // only the form.
        auto* field = qobject_cast<LimitedLineEdit*>(QApplication::focusWidget());
        QVERIFY(field);
        // An event without composing text ends the composition, and its commit string is inserted
        // in the same step.
        QInputMethodEvent event;
        event.setCommitString(field->preedit());
        QCoreApplication::sendEvent(field, &event);
        Q_UNUSED(f)
    };
    // Unlike the first table's function of this name it sets no amount: what counts here is the
    // rate field after the click, not the converted sum.
    const Act toRubles = [](Form1& f) { QTest::mouseClick(f.Label4, Qt::LeftButton); };
    const Act toDollars = [](Form1& f) { QTest::mouseClick(f.Label5, Qt::LeftButton); };
    const Act otherTab = [](Form1& f) { clickTab(f, 2); };
    const Act close = [](Form1& f) { f.close(); };

    QTest::newRow("empty rate, six digits, Enter") << "txtK"
                                                   << ""
                                                   << "123456" << enter << "12345"
                                                   << "12345";
    // The rate holds five characters. "25" leaves room for three, so the first three of "12345" go
    // in and the rest are dropped.
    QTest::newRow("rate 25, five more, to rubles") << "txtK"
                                                   << "25"
                                                   << "12345" << toRubles << "25123"
                                                   << "25123";
    QTest::newRow("rate 1234, two more, to rubles") << "txtK"
                                                    << "1234"
                                                    << "56" << toRubles << "12345"
                                                    << "12345";
    // The field is full, so the "6" is dropped, but the composition still has to end.
    QTest::newRow("rate at its limit, the close") << "txtK"
                                                  << "12345"
                                                  << "6" << close << "12345"
                                                  << "12345";
    QTest::newRow("rate 2, four of five fit, the close") << "txtK"
                                                         << "2"
                                                         << "56789" << close << "25678"
                                                         << "25678";
    QTest::newRow("rate 2, a tab change") << "txtK"
                                          << "2"
                                          << "555555" << otherTab << "25555"
                                          << "25555";
    // Amounts hold nine characters: seven are there, so "89" fits and "0" does not. The rate is
    // untouched, so closing stores none.
    QTest::newRow("amount, a tab change") << "txtS"
                                          << "1234567"
                                          << "890" << otherTab << "123456789"
                                          << "";
    QTest::newRow("rubles, to dollars") << "txtR"
                                        << "100"
                                        << "0000000" << toDollars << "100000000"
                                        << "";
    // The ten digits set from code exceed the limit of nine, leaving less than no room. The commit
    // must add nothing, and it must not shorten what is already there.
    QTest::newRow("rubles longer than the limit, set by the program") << "txtR"
                                                                      << "6999999993"
                                                                      << "1" << enter << "6999999993"
                                                                      << "";
    // This character takes two UTF-16 units and only one place is left, so it is left out whole;
    // half of it would be invalid text.
    QTest::newRow("a character beyond the basic plane is not split")
        << "txtK"
        << "1234" << QString::fromUtf8("\U0001D7D8") << enter << "1234"
        << "1234";
}

void tst_InputMethod::commitAtTheLimit()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, composing);
    QFETCH(Act, commit);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    Form1& form = *m_form;
    auto* edit = form.findChild<LimitedLineEdit*>(field);
    QVERIFY(edit);
    compose(edit, typed, composing);
    commit(form);

    // Checked before the close below, which could itself commit what the row's own action had left
    // composing.
    QCOMPARE(edit->text(), shown);
    QVERIFY(edit->preedit().isEmpty());
    // Makes the form store a changed rate, which the next line reads. Rows whose action was the
    // close are closed a second time here, and the stored rate must be the same.
    form.close();
    QCOMPARE(m_platform->setting(QStringLiteral("Kurs")), stored);
}

QTEST_MAIN(tst_InputMethod)
#include "tst_inputmethod.moc"
