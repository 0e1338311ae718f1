/*
 * Builds a Form1 on a FakePlatform for each test and questions it as a screen reader would:
 * controls are looked up by object name, and their accessibility interfaces are asked for role,
 * name, description, relations and press action. The _data functions supply rows to the test
 * function of the same name, and interfaceOf() and press() are the shared way in. Presses are
 * judged by what they leave behind, in the fields of the window or in what the fake platform
 * recorded. One test walks the whole interface tree instead of naming controls, so that it also
 * reaches controls that no row lists.
 */
#include "buildinfo.h"
#include "clicklabel.h"
#include "fakeplatform.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "picturebox.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

using namespace miv;
using namespace Qt::StringLiterals;

// What a screen reader learns of the window through Qt's accessibility interfaces.
class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test function,
    // so text set in one row never reaches the next.
    void init();
    void cleanup();
    // Qt Test runs the slots in the order they are declared, and init() makes a window before
    // each. A test declared above this one would use up the process's first window.
    void firstWindowHasTheRoles(); // first: it needs the process's first window
    void rolesAndNames_data();
    void rolesAndNames();
    void descriptions_data();
    void descriptions();
    void hintNamesTheLocalesSeparator_data();
    void hintNamesTheLocalesSeparator();
    void everyReachableControlIsNamed();
    void fieldsAreLabelledByTheirCaptions_data();
    void fieldsAreLabelledByTheirCaptions();
    void pressConverts_data();
    void pressConverts();
    void pressOnTheLinkStartsTheBrowser();
    void pressOnExitCloses();

private:
    // Null when no widget has that name. Qt's accessibility cache owns the interface, so callers
    // must not delete it.
    QAccessibleInterface* interfaceOf(const QString& name) const;
    bool press(const QString& name) const;

    // Declared before m_form, which is built with a reference to it: members are destroyed in
    // reverse order, so the window goes first.
    std::unique_ptr<test::FakePlatform> m_fake;
    std::unique_ptr<Form1> m_form;
};

void tst_Accessibility::init()
{
    m_fake = std::make_unique<test::FakePlatform>();
    m_form = std::make_unique<Form1>(*m_fake);
}

void tst_Accessibility::cleanup()
{
    // The window goes before the platform it was given, as its destruction may still use it.
    m_form.reset();
    m_fake.reset();
}

QAccessibleInterface* tst_Accessibility::interfaceOf(const QString& name) const
{
    // findChild() searches only below the window, so the window's own name needs the separate
    // comparison.
    QWidget* widget = name == m_form->objectName() ? m_form.get() : m_form->findChild<QWidget*>(name);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Presses a control as a screen reader does; false if it offers no press action.
bool tst_Accessibility::press(const QString& name) const
{
    QAccessibleInterface* iface = interfaceOf(name);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    // doAction() returns nothing, so a control without the action would go unnoticed if its action
    // names were not checked first.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The first window made has the roles too, though Qt made its labels' interfaces while they were built.
void tst_Accessibility::firstWindowHasTheRoles()
{
    for (const char* button : {"Label4", "Label5", "Label6"})
        QCOMPARE(interfaceOf(QLatin1StringView(button))->role(), QAccessible::Button);
    QCOMPARE(interfaceOf(QStringLiteral("Label14"))->role(), QAccessible::Link);
}

void tst_Accessibility::rolesAndNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    // Qt Test stores a plain literal in a row as a QString, which is why the text columns are
    // declared with that type.
    QTest::newRow("window") << "Form1" << QAccessible::Window << "Miv";
    // A field is named by its caption without the colon: "Курс" here, while Label1 itself is
    // expected as "Курс:" further down.
    QTest::newRow("rate field") << "txtK" << QAccessible::EditableText << "Курс";
    QTest::newRow("dollar field") << "txtS" << QAccessible::EditableText << "Баксов";
    QTest::newRow("ruble field") << "txtR" << QAccessible::EditableText << "Рублев";
    QTest::newRow("to rubles is a button") << "Label4" << QAccessible::Button << "В рубли >";
    QTest::newRow("to dollars is a button") << "Label5" << QAccessible::Button << "< В доллары";
    QTest::newRow("exit is a button") << "Label6" << QAccessible::Button << "Выход";
    QTest::newRow("homepage is a link") << "Label14" << QAccessible::Link << QString::fromUtf16(build::homePageAddress);
    QTest::newRow("caption stays text") << "Label1" << QAccessible::StaticText << "Курс:";
    QTest::newRow("beep switch") << "Check1" << QAccessible::CheckBox << "Звуковой сигнал после выполнения операции.";
    QTest::newRow("msie choice") << "Option1" << QAccessible::RadioButton << "Броузер MSIE 4.0 или выше";
    QTest::newRow("msie path") << "Text1" << QAccessible::EditableText
                               << "Установлен не в C:\\Program Files\\Internet Explorer, а в";
    QTest::newRow("other browser path") << "Text2" << QAccessible::EditableText << "Другой броузер, EXE расположен в";
    QTest::newRow("picture") << "Picture1" << QAccessible::Graphic << "kv's Miv";
}

void tst_Accessibility::rolesAndNames()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    QAccessibleInterface* iface = interfaceOf(control);
    // Stops the test on a mistyped or renamed control before the null interface is used.
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void tst_Accessibility::descriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("description");

    // Compared as a whole, so this wording and the window's must change together. These rows set
    // no locale and rely on the fake's initial one giving the comma.
    const QString hint = QStringLiteral("Дробную часть отеляйте запятой.");
    QTest::newRow("rate field") << "txtK" << hint;
    QTest::newRow("dollar field") << "txtS" << hint;
    QTest::newRow("ruble field") << "txtR" << hint;
    QTest::newRow("picture") << "Picture1"
                             << "Программа для пересчета рублей в доллары и обратно.";
}

// What a screen reader says after the name: the hint for typing, what the picture shows.
void tst_Accessibility::descriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, description);

    QAccessibleInterface* iface = interfaceOf(control);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Description), description);
}

void tst_Accessibility::hintNamesTheLocalesSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("hint");

    const QString comma = QStringLiteral("Дробную часть отеляйте запятой.");
    const QString point = QStringLiteral("Дробную часть отеляйте точкой.");
    QTest::newRow("ru_RU: the comma, as designed") << QLocale(QLocale::Russian, QLocale::Russia) << comma;
    QTest::newRow("de_DE: a comma locale") << QLocale(QLocale::German, QLocale::Germany) << comma;
    QTest::newRow("fr_FR: a comma locale") << QLocale(QLocale::French, QLocale::France) << comma;
    QTest::newRow("C, POSIX and an unset LANG: the point") << QLocale::c() << point;
    QTest::newRow("en_US: the point") << QLocale(QLocale::English, QLocale::UnitedStates) << point;
    QTest::newRow("en_GB: the point") << QLocale(QLocale::English, QLocale::UnitedKingdom) << point;
    QTest::newRow("ja_JP: the point") << QLocale(QLocale::Japanese, QLocale::Japan) << point;
    QTest::newRow("ar_EG: a separator of its own keeps the design's")
        << QLocale(QLocale::Arabic, QLocale::Egypt) << comma;
}

// The hint, and what a screen reader says of each amount field, name the
// separator that the fields are read with.
void tst_Accessibility::hintNamesTheLocalesSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, hint);

    // init() has already built a window with the fake's initial locale. It is dropped and a new
    // one built after setLocale(), so the test covers the locale at construction, not a change
    // under an open window.
    m_form.reset();
    m_fake->setLocale(locale);
    m_form = std::make_unique<Form1>(*m_fake);
    QCOMPARE(m_form->Label15->text(), hint);
    for (const QString& field : {u"txtK"_s, u"txtS"_s, u"txtR"_s})
        QCOMPARE(interfaceOf(field)->text(QAccessible::Description), hint);
}

// A control added later without a name, or a label-button left as plain text, shows here.
void tst_Accessibility::everyReachableControlIsNamed()
{
    // Roles that count as controls even when the widget takes no focus, as a label acting as a
    // button may not.
    const QList<QAccessible::Role> operable{QAccessible::Button,   QAccessible::Link,        QAccessible::EditableText,
                                            QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::PageTab,
                                            QAccessible::Graphic};
    QStringList unnamed;
    // Guards against a control that drops out of the walk: a label that falls back to plain text
    // and takes no focus is never checked for a name, but it lowers this count. The least allowed
    // is 3 + 5 + 3 + 1 + 4 + 1 = 17.
    int operableCount = 0;
    // A std::function rather than auto, because the lambda calls itself through the captured
    // variable.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        const bool reachable = iface->state().focusable || operable.contains(iface->role());
        // The row of tabs is reached through its tabs, which carry the captions.
        if (reachable && iface->role() != QAccessible::PageTabList) {
            ++operableCount;
            // A name of blanks counts as none. An entry is object name and role in hex, such as
            // "Label4/2b" for a button; an interface without an object, as a tab may be, shows the
            // role alone.
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << (iface->object() ? iface->object()->objectName() : QString()) + u'/'
                        + QString::number(iface->role(), 16);
        }
        // Children are visited whether or not the parent counted, since plain containers hold the
        // controls.
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    walk(interfaceOf(QStringLiteral("Form1")));

    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
    // At least the three tabs, five fields, three label-buttons and the link, four choices and the picture.
    QVERIFY2(operableCount >= 17, qPrintable(QString::number(operableCount)));
}

void tst_Accessibility::fieldsAreLabelledByTheirCaptions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");

    QTest::newRow("rate") << "txtK"
                          << "Label1";
    QTest::newRow("dollars") << "txtS"
                             << "Label2";
    QTest::newRow("rubles") << "txtR"
                            << "Label3";
}

void tst_Accessibility::fieldsAreLabelledByTheirCaptions()
{
    QFETCH(QString, field);
    QFETCH(QString, caption);

    // Each returned pair names an interface that is the Label of the field.
    const auto labels = interfaceOf(field)->relations(QAccessible::Label);
    // A mismatch ends the test here, so first() below never meets an empty list. A second label
    // would fail too.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object()->objectName(), caption);
}

void tst_Accessibility::pressConverts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");

    // With the values set in the test, 3 dollars at a rate of 2 give 6 rubles, and in the next row
    // 10 rubles give 5 dollars. Both differ from what the result field held before (10 and 3), so
    // a press that does nothing fails.
    QTest::newRow("to rubles") << "Label4"
                               << "txtR"
                               << "6";
    QTest::newRow("to dollars") << "Label5"
                                << "txtS"
                                << "5";
}

void tst_Accessibility::pressConverts()
{
    QFETCH(QString, control);
    QFETCH(QString, result);
    QFETCH(QString, expected);

    m_form->txtK->setText(QStringLiteral("2"));
    m_form->txtS->setText(QStringLiteral("3"));
    m_form->txtR->setText(QStringLiteral("10"));
    QVERIFY(press(control));
    QCOMPARE(m_form->findChild<QLineEdit*>(result)->text(), expected);
}

void tst_Accessibility::pressOnTheLinkStartsTheBrowser()
{
    QVERIFY(press(QStringLiteral("Label14")));
    // The whole list is compared, so a second launch from one press fails as well. The scheme is
    // added on launch; the link's accessible name is the bare address.
    QCOMPARE(m_fake->launchedAddresses(),
             QStringList{QStringLiteral("http://") + QString::fromUtf16(build::homePageAddress)});
}

void tst_Accessibility::pressOnExitCloses()
{
    m_form->txtK->setText(QStringLiteral("31")); // something for the close to save
    QVERIFY(press(QStringLiteral("Label6")));
    // m_form still owns the window after it closes, so it can be asked until cleanup().
    QVERIFY(m_form->isUnloaded());
    QVERIFY(m_fake->hasSetting(QStringLiteral("Kurs")));
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
