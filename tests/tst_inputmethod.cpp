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
    void initTestCase();
    void init();
    void cleanup();

    void composedTextIsRead_data();
    void composedTextIsRead();
    void composedTextAtTheLimitStaysWhole();

private:
    std::unique_ptr<test::FakePlatform> m_platform;
    std::unique_ptr<Form1> m_form;
};

namespace {

using Act = std::function<void(Form1&)>;
using Read = std::function<QString(Form1&, const test::FakePlatform&)>;

void clickTab(Form1& form, int index)
{
    QTabBar* tabs = form.SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// The field shows `typed` followed by `composing`, which the input method has
// not yet committed, with the text cursor after both, as while the user types.
void compose(LimitedLineEdit* field, const QString& typed, const QString& composing)
{
    field->setFocus();
    QVERIFY(field->hasFocus());
    field->setText(typed);
    field->end(false);
    QInputMethodEvent event(
        composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(composing.size()), 1, QVariant())});
    QCoreApplication::sendEvent(field, &event);
    QCOMPARE(field->text(), typed);
    QCOMPARE(field->preedit(), composing);
}

} // namespace

Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Read)

void tst_InputMethod::initTestCase() { setUpApplication(*qApp); }

void tst_InputMethod::init()
{
    m_platform = std::make_unique<test::FakePlatform>();
    m_form = std::make_unique<Form1>(*m_platform);
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void tst_InputMethod::cleanup()
{
    m_form.reset();
    m_platform.reset();
}

void tst_InputMethod::composedTextIsRead_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("composing");
    QTest::addColumn<Act>("before"); // what the user does before typing
    QTest::addColumn<Act>("act");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("expected");

    const Act nothing = [](Form1&) {};
    const Act toRubles = [](Form1& f) {
        f.txtS->setText(QStringLiteral("4"));
        QTest::mouseClick(f.Label4, Qt::LeftButton);
    };
    const Act toDollars = [](Form1& f) { QTest::mouseClick(f.Label5, Qt::LeftButton); };
    const Read rubles = [](Form1& f, const test::FakePlatform&) { return f.txtR->text(); };
    const Read dollars = [](Form1& f, const test::FakePlatform&) { return f.txtS->text(); };
    const Read started = [](Form1&, const test::FakePlatform& p) {
        return p.starts.size() == 1 ? p.starts[0].program : QStringLiteral("%1 starts").arg(p.starts.size());
    };
    const Read storedRate = [](Form1&, const test::FakePlatform& p) { return p.setting(QStringLiteral("Kurs")); };
    const Act otherBrowser = [](Form1& f) {
        clickTab(f, 1);
        QTest::mouseClick(f.Option2, Qt::LeftButton, {}, test::indicatorCentre(f.Option2));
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
               QAccessibleInterface* label = QAccessible::queryAccessibleInterface(f.Label4);
               QVERIFY(label && label->actionInterface());
               label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
           })
        << rubles << "100";
    QTest::newRow("rubles composing, then to dollars") << "txtR"
                                                       << "1"
                                                       << "000" << nothing << toDollars << dollars << "40";
    QTest::newRow("all of the amount composing, then to rubles") << "txtS"
                                                                 << ""
                                                                 << "12" << nothing << Act([](Form1& f) {
                                                                        // Any press ends the composition, as the right
                                                                        // button's does here.
                                                                        QTest::mouseClick(f.Label4, Qt::RightButton);
                                                                        QCOMPARE(f.txtS->text(), QStringLiteral("12"));
                                                                        QTest::mouseClick(f.Label4, Qt::LeftButton);
                                                                    })
                                                                 << rubles << "300";
    QTest::newRow("browser path composing, then the link on its tab")
        << "Text2"
        << "/usr/bin/fire"
        << "fox" << otherBrowser << linkClicked << started << "/usr/bin/firefox";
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
    before(form);
    auto* edit = form.findChild<LimitedLineEdit*>(field);
    QVERIFY(edit);
    compose(edit, typed, composing);
    act(form);

    QCOMPARE(read(form, *m_platform), expected);
    QVERIFY2(m_platform->messageBoxes.isEmpty(), "the conversion failed");
    QCOMPARE(edit->text(), typed + composing);
    QVERIFY(edit->preedit().isEmpty());
}

// The composition is the user's typing: it stops at the field's limit as typing does.
void tst_InputMethod::composedTextAtTheLimitStaysWhole()
{
    Form1& form = *m_form;
    compose(form.txtK, QStringLiteral("1234"), QStringLiteral("56"));
    QTest::mouseClick(form.Label4, Qt::LeftButton);
    QCOMPARE(form.txtK->text(), QStringLiteral("1234"));
    QVERIFY(form.txtK->preedit().isEmpty());
}

QTEST_MAIN(tst_InputMethod)
#include "tst_inputmethod.moc"
