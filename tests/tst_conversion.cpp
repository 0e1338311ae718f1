/*
 * Clicks the window's conversion labels and checks what each click reads, writes, reports and
 * sounds. Every test works on a new Form1 and a new FakePlatform, whose lists and counters keep
 * the message boxes and beeps. A test fills the three fields, runs a conversion, then compares the
 * field texts with the fake's records. The tables' comma goes through local() on the way in and
 * again for the expected texts, so the same rows hold under a comma or a point locale. Where the
 * order of effects matters, onMessageBox takes a copy of the state while the box is open.
 */
#include "checkvalue.h"
#include "clicklabel.h"
#include "conversionrules.h"
#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"

#include <QCheckBox>
#include <QTest>
#include <memory>

using namespace miv;

namespace {

enum class Direction { ToRubles, ToDollars };

// The tables write a decimal comma; the run's locale decides what the user types.
QString local(QString text) { return text.replace(u',', QLocale::system().decimalPoint()); }

} // namespace

// Must stand at global scope, after the type and before its first use in a column: the macro
// specialises a Qt template, which cannot be done from within another namespace.
Q_DECLARE_METATYPE(Direction)

class tst_Conversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every row of a table, not once per function, so no
    // row sees the texts, boxes or beeps of the row before.
    void init();
    void cleanup();

    void converts_data();
    void converts();
    void fails_data();
    void fails();
    void failureMessage();
    void resetsOnlyAfterTheBoxInOrder();
    void beepRule_data();
    void beepRule();
    void clickRunsConversion_data();
    void clickRunsConversion();

private:
    void fill(const QString& dollars, const QString& rubles, const QString& rate);
    void convert(Direction direction);

    // The form acts on this very object, so it is declared first: members are destroyed in reverse
    // order, and the form then goes before its platform.
    std::unique_ptr<test::FakePlatform> fake;
    std::unique_ptr<Form1> form;
};

void tst_Conversion::initTestCase()
{
    // Both locales must really be in force, or half the table proves nothing.
    const QString mark = QLocale::system().decimalPoint();
    // A failure here ends the run before any test, since Qt Test goes no further once
    // initTestCase() has failed.
    QVERIFY2(mark == u"," || mark == u".", qPrintable(mark));
}

void tst_Conversion::init()
{
    // The same locale that local() asks for its decimal mark, so that what fill() writes and what
    // the form expects agree.
    fake = std::make_unique<test::FakePlatform>(QLocale::system());
    form = std::make_unique<Form1>(*fake);
}

void tst_Conversion::cleanup()
{
    // The form goes first, while the platform it was given still exists.
    form.reset();
    fake.reset();
}

void tst_Conversion::fill(const QString& dollars, const QString& rubles, const QString& rate)
{
    // Takes dollars, rubles, rate in that order. setText() is not held to the typing limit, which
    // the ten-digit source in converts_data() relies on.
    form->txtS->setText(local(dollars));
    form->txtR->setText(local(rubles));
    form->txtK->setText(local(rate));
}

void tst_Conversion::convert(Direction direction)
{
    // Calls the click methods directly, so the window need not be shown; clickRunsConversion()
    // covers the way from the mouse to these methods.
    if (direction == Direction::ToRubles)
        form->Label4_Click();
    else
        form->Label5_Click();
}

// The rules' cases are tst_ConversionRules'; these check what each click
// reads, in the user's locale, and where it writes the rule's result.
void tst_Conversion::converts_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("dollars");
    QTest::addColumn<QString>("rubles");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("result");

    const auto toRubles = Direction::ToRubles;
    const auto toDollars = Direction::ToDollars;
    QTest::newRow("to rubles: txtS times txtK, a fraction read in the locale") << toRubles << "10"
                                                                               << "1"
                                                                               << "2,5"
                                                                               << "25";
    QTest::newRow("to dollars: txtR by txtK, a fraction written in the locale") << toDollars << "1"
                                                                                << "10"
                                                                                << "4"
                                                                                << "2,5";
    // 100 times 25 gives 2500 although txtR is empty. Had the click read its destination too, the
    // empty text would have brought up the error box.
    QTest::newRow("to rubles: an empty destination is not read") << toRubles << "100"
                                                                 << ""
                                                                 << "25"
                                                                 << "2500";
    QTest::newRow("to dollars: a lettered destination is not read") << toDollars << "abc"
                                                                    << "100"
                                                                    << "25"
                                                                    << "4";
    // 123456789 times 25 is 3086419725, ten digits: a result is written whole although typing into
    // the field stops at nine.
    QTest::newRow("a ten-digit result in a nine-character field") << toRubles << "123456789"
                                                                  << "1"
                                                                  << "25"
                                                                  << "3086419725";
    QTest::newRow("a source longer than its typing limit") << toDollars << "1"
                                                           << "3086419725"
                                                           << "25"
                                                           << "123456789";
}

void tst_Conversion::converts()
{
    QFETCH(Direction, direction);
    QFETCH(QString, dollars);
    QFETCH(QString, rubles);
    QFETCH(QString, rate);
    QFETCH(QString, result);

    fill(dollars, rubles, rate);
    convert(direction);

    // Checked before the texts: a failed conversion turns the fields to 000, and the box is the
    // plainer sign of it.
    QVERIFY(fake->messageBoxes.isEmpty());
    QCOMPARE(form->txtK->text(), local(rate));
    if (direction == Direction::ToRubles) {
        QCOMPARE(form->txtR->text(), local(result));
        QCOMPARE(form->txtS->text(), local(dollars));
    } else {
        QCOMPARE(form->txtS->text(), local(result));
        QCOMPARE(form->txtR->text(), local(rubles));
    }
}

void tst_Conversion::fails_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("dollars");
    QTest::addColumn<QString>("rubles");
    QTest::addColumn<QString>("rate");

    QTest::newRow("to rubles: a rate that is no number") << Direction::ToRubles << "100"
                                                         << "7"
                                                         << "abc";
    // Both texts are numbers here, so the failure comes from the division, not from the reading as
    // in the row above.
    QTest::newRow("to dollars: rate 0") << Direction::ToDollars << "7"
                                        << "100"
                                        << "0";
}

void tst_Conversion::fails()
{
    QFETCH(Direction, direction);
    QFETCH(QString, dollars);
    QFETCH(QString, rubles);
    QFETCH(QString, rate);

    fill(dollars, rubles, rate);
    QStringList whileOpen;
    // Runs inside convert(), while the box counts as open, and so catches the texts before the
    // reset to 000.
    fake->onMessageBox = [&] { whileOpen = {form->txtS->text(), form->txtR->text(), form->txtK->text()}; };
    convert(direction);

    QCOMPARE(fake->messageBoxes.size(), 1);
    // Nothing, not even the destination, changes before the user has read the box.
    QCOMPARE(whileOpen, (QStringList{local(dollars), local(rubles), local(rate)}));
    QCOMPARE(form->txtS->text(), u"000");
    QCOMPARE(form->txtR->text(), u"000");
    QCOMPARE(form->txtK->text(), u"000");
    QCOMPARE(fake->beeps, 0);
}

void tst_Conversion::failureMessage()
{
    fill("100", "100", "0");
    form->Label5_Click();

    QCOMPARE(fake->messageBoxes.size(), 1);
    const test::FakePlatform::MessageBox& box = fake->messageBoxes.first();
    // The box's own line breaks are tst_MessageBox's.
    QCOMPARE(box.text,
             u"Возможно в одном или нескольких полях не введены цифры или введены НЕ цифры.\rПовторите ввод.");
    QCOMPARE(box.style, MessageStyle::Exclamation);
    QCOMPARE(box.title, std::optional<QString>(QStringLiteral("Ошибка")));
}

void tst_Conversion::resetsOnlyAfterTheBoxInOrder()
{
    // None of the three is 000 already, because textChanged is silent when a text stays the same.
    // The filling comes before the connections, so it leaves no names in the list.
    fill("7", "8", "abc");
    QStringList written;
    for (LimitedLineEdit* field : {form->txtS, form->txtR, form->txtK})
        connect(field, &QLineEdit::textChanged, this, [&written, field] { written.append(field->objectName()); });
    QStringList writtenWhileOpen;
    fake->onMessageBox = [&] { writtenWhileOpen = written; };

    form->Label4_Click();

    QCOMPARE(writtenWhileOpen, QStringList());
    QCOMPARE(written, (QStringList{"txtS", "txtR", "txtK"}));
}

void tst_Conversion::beepRule_data()
{
    QTest::addColumn<int>("check1");
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("beeps");

    // Of the three check values 0, 1 and 2, only 1 beeps, and only after a success. The failing
    // rows go to dollars because rate 0 fails as a divisor, whereas 100 times 0 is a valid 0.
    QTest::newRow("checked, to rubles") << 1 << Direction::ToRubles << "25" << 1;
    QTest::newRow("checked, to dollars") << 1 << Direction::ToDollars << "25" << 1;
    QTest::newRow("checked, failure") << 1 << Direction::ToDollars << "0" << 0;
    QTest::newRow("unchecked, to rubles") << 0 << Direction::ToRubles << "25" << 0;
    QTest::newRow("unchecked, to dollars") << 0 << Direction::ToDollars << "25" << 0;
    QTest::newRow("greyed, to rubles") << 2 << Direction::ToRubles << "25" << 0;
    QTest::newRow("greyed, to dollars") << 2 << Direction::ToDollars << "25" << 0;
    QTest::newRow("greyed, failure") << 2 << Direction::ToDollars << "0" << 0;
}

void tst_Conversion::beepRule()
{
    QFETCH(int, check1);
    QFETCH(Direction, direction);
    QFETCH(QString, rate);
    QFETCH(int, beeps);

    setCheckValue(form->Check1, check1);
    fill("100", "100", rate);
    // Stays -1 if no box opens; the value is compared only where one did.
    int beepsWhileOpen = -1;
    fake->onMessageBox = [&] { beepsWhileOpen = fake->beeps; };
    convert(direction);

    QCOMPARE(fake->beeps, beeps);
    // Rate 0 may stand for "this row fails" because both rows that have it convert to dollars.
    QCOMPARE(fake->messageBoxes.size(), rate == u"0" ? 1 : 0);
    if (!fake->messageBoxes.isEmpty())
        QCOMPARE(beepsWhileOpen, 0);
}

void tst_Conversion::clickRunsConversion_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releasedOutside");
    QTest::addColumn<QString>("dollars");
    QTest::addColumn<QString>("rubles");
    QTest::addColumn<int>("beeps");

    // These rows use the values a new form starts with. At rate 25, 100 dollars become 2500 rubles
    // and 100 rubles become 4 dollars; a click that does not count leaves 100 in both fields.
    QTest::newRow("Label4, primary button") << "Label4" << Qt::LeftButton << false << "100"
                                            << "2500" << 1;
    QTest::newRow("Label5, primary button") << "Label5" << Qt::LeftButton << false << "4"
                                            << "100" << 1;
    QTest::newRow("Label4, other button") << "Label4" << Qt::RightButton << false << "100"
                                          << "100" << 0;
    QTest::newRow("Label5, released outside") << "Label5" << Qt::LeftButton << true << "100"
                                              << "100" << 0;
}

void tst_Conversion::clickRunsConversion()
{
    QFETCH(QString, label);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releasedOutside);
    QFETCH(QString, dollars);
    QFETCH(QString, rubles);
    QFETCH(int, beeps);

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* target = form->findChild<ClickLabel*>(label);
    QVERIFY(target);
    if (releasedOutside) {
        QTest::mousePress(target, button, {}, target->rect().center());
        // The release goes to the same label, as with a held button, but its position lies 10
        // pixels beyond the corner, so it makes no click.
        QTest::mouseRelease(target, button, {}, target->rect().bottomRight() + QPoint(10, 10));
    } else {
        QTest::mouseClick(target, button, {}, target->rect().center());
    }

    QCOMPARE(form->txtS->text(), dollars);
    QCOMPARE(form->txtR->text(), rubles);
    QCOMPARE(fake->beeps, beeps);
}

QTEST_MAIN(tst_Conversion)
#include "tst_conversion.moc"
