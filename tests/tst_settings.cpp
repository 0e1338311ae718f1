/*
 * Runs Form1 on a fake platform to check how the startup settings Kurs, Beep, Browser and BPath
 * travel between the store and the window's controls. The form loads them while it is constructed,
 * so a test seeds the fake first, builds the form, then compares the controls or changes them and
 * saves. A save goes through module().SaveSettings() or through closing the window. The fake
 * records the keys that a save wrote in writes, while values seeded with setSetting stay out of
 * that list, so an empty list means that the program itself stored nothing.
 */
#include "fakeplatform.h"
#include "form1.h"
#include "tabcontrol.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace miv;
using namespace Qt::StringLiterals;

namespace {

// The two locales differ in their decimal separator: 25,5 is a number in the first, 7.5 in the
// second.
const QLocale comma(QLocale::Russian, QLocale::Russia);
const QLocale point(QLocale::English, QLocale::UnitedStates);

// Shown in Text1 until a stored path replaces it, and also what a save with choice 0 writes as
// BPath.
const QString standardPath = QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");
const QString netscapePath = QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe");

using Store = QMap<QString, QString>; // key to value; a key that is not there is missing

// Call this before constructing Form1: the loaders run in the constructor and do not see what is
// seeded later.
void seed(test::FakePlatform& fake, const Store& store)
{
    for (auto it = store.cbegin(); it != store.cend(); ++it)
        fake.setSetting(it.key(), it.value());
}

// Reads back just these four keys, so a save that stored something under another name would show
// in fake.writes but not here.
Store stored(const test::FakePlatform& fake)
{
    Store store;
    for (const QString& key : {u"Kurs"_s, u"Beep"_s, u"Browser"_s, u"BPath"_s}) {
        // Leaves a missing key out of the map instead of adding it with an empty value, so that a
        // comparison with the seeded store notices a key that a save created.
        if (fake.hasSetting(key))
            store.insert(key, fake.setting(key));
    }
    return store;
}

using Panel = test::PanelSnapshot;

// The panel with nothing usable stored. The values go by position in PanelSnapshot: option1 comes
// first, the path in Text1 fourth and the path in Text2 sixth. Reordering that struct's fields
// would change the meaning of this line and of the rows in loadsBrowser_data.
const Panel initialPanel{true, 0, true, standardPath, false, netscapePath, false};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the suffix _data. Each
// run builds its own fake and form, so no run depends on what another one stored.
class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void firstRun();
    void loadsRate_data();
    void loadsRate();
    void loadsBeep_data();
    void loadsBeep();
    void greyedBeepIsKeptUntilTheUserClicks();
    void userClickNeverGreysTheBox_data();
    void userClickNeverGreysTheBox();
    void loadsBrowser_data();
    void loadsBrowser();
    void savesBeepAndRate_data();
    void savesBeepAndRate();
    void savesBrowser_data();
    void savesBrowser();
    void failingWriteKeepsTheOldSet_data();
    void failingWriteKeepsTheOldSet();
    void closeKeepsTheSaveFailure();
    void closingRightAfterStart_data();
    void closingRightAfterStart();
};

// With an empty store the controls keep their initial values, and loading neither writes those
// defaults back nor tells the user that keys are missing.
void tst_Settings::firstRun()
{
    test::FakePlatform fake;
    Form1 form(fake);

    QCOMPARE(form.txtK->text(), u"25"_s);
    QCOMPARE(form.Check1->checkState(), Qt::Checked);
    QVERIFY(!form.Check1->isTristate());
    QCOMPARE(Panel::of(form), initialPanel);
    QVERIFY(!form.Option2->isChecked());
    QVERIFY(fake.writes.isEmpty());
    QVERIFY(fake.messageBoxes.isEmpty());
}

// What each loader makes of a stored text is tst_SettingsRules'; these check
// that the loader reads its key in the user's locale and puts what the rule
// gives into its control, or leaves the control when the rule fails.
void tst_Settings::loadsRate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("kurs");
    QTest::addColumn<QString>("shown");

    // Leading and trailing zeros go and the locale's separator stays: "0025,500" shows as "25,5".
    QTest::newRow("normalised in a comma locale") << comma << "0025,500"
                                                  << "25,5";
    QTest::newRow("normalised in a point locale") << point << "007.50"
                                                  << "7.5";
    QTest::newRow("unusable: the initial rate stays") << comma << "abc"
                                                      << "25";
}

void tst_Settings::loadsRate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, kurs);
    QFETCH(QString, shown);

    test::FakePlatform fake(locale);
    fake.setSetting(u"Kurs"_s, kurs);
    // The box starts checked, so the stored value has to be 0: only then does an unchecked box
    // prove that the Beep loader ran after the rate's.
    fake.setSetting(u"Beep"_s, u"0"_s);
    Form1 form(fake);

    QCOMPARE(form.txtK->text(), shown);
    // A rate that cannot be used does not keep the next loader from running.
    QCOMPARE(form.Check1->checkState(), Qt::Unchecked);
}

void tst_Settings::loadsBeep_data()
{
    QTest::addColumn<QString>("beep");
    QTest::addColumn<Qt::CheckState>("state");

    QTest::newRow("0 unchecks") << "0" << Qt::Unchecked;
    QTest::newRow("1 checks") << "1" << Qt::Checked;
    QTest::newRow("2 greys") << "2" << Qt::PartiallyChecked;
    // 7 is a number but none of the three states, so it counts as unusable just like text would.
    QTest::newRow("unusable: the box stays checked") << "7" << Qt::Checked;
}

void tst_Settings::loadsBeep()
{
    QFETCH(QString, beep);
    QFETCH(Qt::CheckState, state);

    test::FakePlatform fake;
    fake.setSetting(u"Beep"_s, beep);
    // Choice 2 is the opposite of the initial panel, so Option2 being checked shows that the
    // browser loader ran.
    fake.setSetting(u"Browser"_s, u"2"_s);
    Form1 form(fake);

    QCOMPARE(form.Check1->checkState(), state);
    // The box has a third state only while it shows one. Left tristate after loading 0 or 1, it
    // would let the user's clicks reach grey.
    QCOMPARE(form.Check1->isTristate(), state == Qt::PartiallyChecked);
    // A beep that cannot be used leaves the browser's loader to run.
    QVERIFY(form.Option2->isChecked());
}

void tst_Settings::greyedBeepIsKeptUntilTheUserClicks()
{
    test::FakePlatform fake;
    fake.setSetting(u"Beep"_s, u"2"_s);
    Form1 form(fake);
    QCOMPARE(checkValue(form.Check1), 2);

    // Nothing has changed since loading, so this save writes nothing and the stored 2 survives.
    form.module().SaveSettings();
    QCOMPARE(fake.writes, QStringList());
    QCOMPARE(fake.setting(u"Beep"_s), u"2"_s);

    // The box has to be on the current page of a window that is on screen before a simulated click
    // can reach it.
    form.SSTab1->setCurrentIndex(1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The first click takes the box from grey to checked, 2 to 1. That differs from the loaded
    // value, so the next save writes Beep and no other key.
    test::clickIndicator(form.Check1);
    QCOMPARE(checkValue(form.Check1), 1);
    form.module().SaveSettings();
    QCOMPARE(fake.writes, QStringList{u"Beep"_s});
    QCOMPARE(fake.setting(u"Beep"_s), u"1"_s);
}

void tst_Settings::userClickNeverGreysTheBox_data()
{
    QTest::addColumn<QString>("beep");
    // Uses checkValue's numbers: 0 unchecked, 1 checked, 2 greyed.
    QTest::addColumn<int>("programSets"); // -1: the program sets nothing after loading

    QTest::newRow("greyed by the store") << "2" << -1;
    QTest::newRow("checked by the store") << "1" << -1;
    // A greyed box that the program sets becomes two-state again.
    QTest::newRow("greyed, then unchecked by the program") << "2" << 0;
    QTest::newRow("greyed, then checked by the program") << "2" << 1;
}

void tst_Settings::userClickNeverGreysTheBox()
{
    QFETCH(QString, beep);
    QFETCH(int, programSets);

    test::FakePlatform fake;
    fake.setSetting(u"Beep"_s, beep);
    Form1 form(fake);
    // Sets the state from code after loading, which must also end the tristate mode that a stored
    // 2 switched on.
    if (programSets >= 0)
        setCheckValue(form.Check1, programSets);
    form.SSTab1->setCurrentIndex(1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    int previous = checkValue(form.Check1);
    // Odd clicks use the mouse and even ones the space bar, so both ways of toggling are covered.
    // A tristate QCheckBox passes through grey within three clicks from any state, so four are
    // enough to catch one. Starting greyed, the box must go 2, 1, 0, 1, 0.
    for (int click = 1; click <= 4; ++click) {
        if (click % 2)
            test::clickIndicator(form.Check1);
        else
            QTest::keyClick(form.Check1, Qt::Key_Space);
        const int now = checkValue(form.Check1);
        QVERIFY2(now != 2, qPrintable(QStringLiteral("greyed after click %1").arg(click)));
        // Catches a click that never arrived: the box would keep its state and pass the check for
        // grey.
        QVERIFY2(now != previous, qPrintable(QStringLiteral("click %1 did not change the box").arg(click)));
        previous = now;
    }
}

void tst_Settings::loadsBrowser_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Store>("store");
    QTest::addColumn<Panel>("shown");

    const QString typed = QStringLiteral("D:\\Программы\\IE 6\\iexplore.exe");
    // The blanks at both ends are there to show that loading does not trim a path.
    const QString other = QStringLiteral("  E:\\Opera\\opera.exe ");

    QTest::newRow("0 leaves the stored path unused")
        << comma << Store{{u"Browser"_s, u"0"_s}, {u"BPath"_s, typed}} << initialPanel;
    QTest::newRow("1 with a path: Check2's rule enables Text1")
        << comma << Store{{u"Browser"_s, u"1"_s}, {u"BPath"_s, typed}}
        << Panel{true, 1, true, typed, true, netscapePath, false};
    // With a choice stored but no path, the field becomes empty. It does not fall back to the
    // standard path, which would hide that BPath is missing.
    QTest::newRow("1 without BPath") << comma << Store{{u"Browser"_s, u"1"_s}}
                                     << Panel{true, 1, true, QString(), true, netscapePath, false};
    QTest::newRow("2 with a path, blanks kept") << comma << Store{{u"Browser"_s, u"2"_s}, {u"BPath"_s, other}}
                                                << Panel{false, 0, false, standardPath, false, other, true};
    QTest::newRow("2 without BPath") << comma << Store{{u"Browser"_s, u"2"_s}}
                                     << Panel{false, 0, false, standardPath, false, QString(), true};
    // The choice is read as a number in the user's locale: "1,0" is choice 1 here, and "2.0" is
    // choice 2 in the point locale below.
    QTest::newRow("read in a comma locale") << comma << Store{{u"Browser"_s, u"1,0"_s}, {u"BPath"_s, typed}}
                                            << Panel{true, 1, true, typed, true, netscapePath, false};
    QTest::newRow("read in a point locale") << point << Store{{u"Browser"_s, u"2.0"_s}, {u"BPath"_s, other}}
                                            << Panel{false, 0, false, standardPath, false, other, true};
    // 5 reads as a number but names no choice, and "MSIE" in the next row is no number. In both
    // cases the stored path is ignored together with the choice.
    QTest::newRow("no choice: the initial panel stays")
        << comma << Store{{u"Browser"_s, u"5"_s}, {u"BPath"_s, typed}} << initialPanel;
    QTest::newRow("unusable: the initial panel stays")
        << comma << Store{{u"Browser"_s, u"MSIE"_s}, {u"BPath"_s, typed}} << initialPanel;
    // A path without a Browser value has no choice to belong to, so it is not shown.
    QTest::newRow("only BPath") << comma << Store{{u"BPath"_s, typed}} << initialPanel;
}

void tst_Settings::loadsBrowser()
{
    QFETCH(QLocale, locale);
    QFETCH(Store, store);
    QFETCH(Panel, shown);

    test::FakePlatform fake(locale);
    seed(fake, store);
    Form1 form(fake);

    QCOMPARE(Panel::of(form), shown);
    // The two radio buttons must be opposites, so that exactly one choice stands after loading.
    QCOMPARE(form.Option2->isChecked(), !shown.option1);
}

// What a save writes is tst_SettingsRules'; these check that SaveSettings
// hands it Check1, txtK and the panel as they stand, in one write, and only
// what differs from what the window showed right after it loaded.
void tst_Settings::savesBeepAndRate_data()
{
    QTest::addColumn<int>("check1");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("writes");
    // What the store holds for Beep after the save; "old" means that the save did not touch it.
    QTest::addColumn<QString>("beep");

    QTest::newRow("unchecked") << 0 << "25,5" << QStringList{u"Beep"_s, u"Kurs"_s} << "0";
    // Saving does not normalise: "0030,50" is stored with its zeros, and the loader tidies it when
    // it is next shown. Check1 still has its loaded state, so Beep is not among the writes.
    QTest::newRow("left checked, the rate as typed") << 1 << "0030,50" << QStringList{u"Kurs"_s} << "old";
    QTest::newRow("greyed writes no Beep") << 2 << "25,5" << QStringList{u"Kurs"_s} << "old";
}

void tst_Settings::savesBeepAndRate()
{
    QFETCH(int, check1);
    QFETCH(QString, rate);
    QFETCH(QStringList, writes);
    QFETCH(QString, beep);

    test::FakePlatform fake;
    Form1 form(fake);
    // Planted after the form has loaded, so the loader never sees "old" and the form still
    // compares against the initial checked box. Seeded earlier, it would be a stored value to load
    // instead of a marker.
    fake.setSetting(u"Beep"_s, u"old"_s);
    setCheckValue(form.Check1, check1);
    form.txtK->setText(rate);

    form.module().SaveSettings();

    QCOMPARE(fake.writes, writes);
    QCOMPARE(fake.setting(u"Beep"_s), beep);
    QCOMPARE(fake.setting(u"Kurs"_s), rate);
    QVERIFY(fake.hasSetting(u"Kurs"_s));
}

void tst_Settings::savesBrowser_data()
{
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("check2");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("bpath");

    const QString typed = QStringLiteral("D:\\Мои программы\\ie.exe");
    const QString other = QStringLiteral("E:\\Browsers\\other.exe");

    // With choice 0, BPath gets the standard path although Text1 holds another one.
    QTest::newRow("0 writes the standard path whatever Text1 holds")
        << true << false << typed << other << "0" << standardPath;
    QTest::newRow("1 writes Text1") << true << true << typed << other << "1" << typed;
    QTest::newRow("2 writes Text2 and drops Text1, the path changed alone")
        << false << true << typed << other << "2" << other;
}

void tst_Settings::savesBrowser()
{
    QFETCH(bool, option1);
    QFETCH(bool, check2);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, browser);
    QFETCH(QString, bpath);

    test::FakePlatform fake;
    // Loads choice 2 with a path that no row saves. The first two rows then change both values,
    // while the third keeps choice 2 and changes the path alone.
    seed(fake, {{u"Browser"_s, u"2"_s}, {u"BPath"_s, u"E:\\before.exe"_s}});
    Form1 form(fake);
    form.Text1->setText(text1);
    form.Text2->setText(text2);
    setCheckValue(form.Check2, check2 ? 1 : 0);
    (option1 ? form.Option1 : form.Option2)->setChecked(true);

    form.module().SaveSettings();

    // The choice and its path go together, also where only the path changed.
    QCOMPARE(fake.writes, QStringList({u"Browser"_s, u"BPath"_s}));
    QCOMPARE(fake.writeCalls, 1); // one write, so all or nothing
    QCOMPARE(fake.setting(u"Browser"_s), browser);
    QCOMPARE(fake.setting(u"BPath"_s), bpath);
}

// Each of the four keys fails in turn, so the result cannot depend on whether the failing key
// comes early or late in the write.
void tst_Settings::failingWriteKeepsTheOldSet_data()
{
    QTest::addColumn<QString>("failingKey");

    QTest::newRow("Beep fails") << "Beep";
    QTest::newRow("Kurs fails") << "Kurs";
    QTest::newRow("Browser fails") << "Browser";
    QTest::newRow("BPath fails") << "BPath";
}

// A failing write stores nothing of the save, so that a new "Browser" never
// stands beside an old "BPath" and starts the wrong program.
void tst_Settings::failingWriteKeepsTheOldSet()
{
    QFETCH(QString, failingKey);

    // Loaded: Beep 0, Kurs 30, choice 2 at "old"; the user then checked Check1,
    // typed 31 and chose MSIE elsewhere at "new".
    const Store before{{u"Beep"_s, u"0"_s}, {u"Kurs"_s, u"30"_s}, {u"Browser"_s, u"2"_s}, {u"BPath"_s, u"old"_s}};
    test::FakePlatform fake;
    seed(fake, before);
    Form1 form(fake);
    // From here on all four values move away from what was loaded: Beep 0 to 1, Kurs 30 to 31,
    // Browser 2 to 1 and BPath "old" to "new". A value left unchanged would not be written, and
    // the row where its key fails would then meet no failure.
    setCheckValue(form.Check1, 1);
    form.txtK->setText(u"31"_s);
    form.Option1->setChecked(true);
    setCheckValue(form.Check2, 1);
    form.Text1->setText(u"new"_s);
    fake.failingKey = failingKey;

    QVERIFY_THROWS_EXCEPTION(Failure, form.module().SaveSettings());

    // Compares the whole set, so a single key stored before the failure shows up.
    QCOMPARE(stored(fake), before);
    QVERIFY(fake.writes.isEmpty());
}

void tst_Settings::closeKeepsTheSaveFailure()
{
    test::FakePlatform fake;
    Form1 form(fake);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The rate has to differ from the loaded one, or closing would have nothing to write and could
    // not fail.
    form.txtK->setText(u"31"_s);
    fake.failingKey = u"Kurs"_s;

    // A failed save does not hold the window open: the close is accepted and the reason is kept in
    // unloadFailure() for the caller to read.
    QVERIFY(form.close());

    QVERIFY(!form.isVisible());
    QVERIFY(form.isUnloaded());
    // value_or turns a missing failure into a failed comparison instead of reading an empty
    // optional.
    QCOMPARE(form.unloadFailure().value_or(QString()), u"cannot write Kurs"_s);
    // Neither the save nor the unload tells the user; the program does once the window is gone.
    QVERIFY(fake.messageBoxes.isEmpty());
    // The window unloads once, however often a close is asked for.
    form.close();
    QVERIFY(fake.writes.isEmpty());
}

void tst_Settings::closingRightAfterStart_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Store>("before");

    const QString typed = QStringLiteral("D:\\Мои программы\\ie.exe");

    QTest::newRow("first run") << comma << Store{};
    // The window shows 25,5 for the stored "0025,50". Comparing the shown text with the stored one
    // would find a change that the user never made and overwrite it.
    QTest::newRow("values the loaders normalise, comma locale")
        << comma << Store{{u"Beep"_s, u"0"_s}, {u"Kurs"_s, u"0025,50"_s}, {u"Browser"_s, u"1"_s}, {u"BPath"_s, typed}};
    QTest::newRow("values the loaders normalise, point locale")
        << point
        << Store{{u"Beep"_s, u"01"_s}, {u"Kurs"_s, u"007.50"_s}, {u"Browser"_s, u"2.0"_s}, {u"BPath"_s, typed}};
    QTest::newRow("greyed Beep") << comma << Store{{u"Beep"_s, u"2"_s}, {u"Kurs"_s, u"30"_s}, {u"Browser"_s, u"2"_s}};
    QTest::newRow("unusable values")
        << comma << Store{{u"Beep"_s, u"7"_s}, {u"Kurs"_s, u"abc"_s}, {u"Browser"_s, u"5"_s}, {u"BPath"_s, typed}};
    QTest::newRow("a rate under the other decimal separator") << comma << Store{{u"Kurs"_s, u"27.5"_s}};
    QTest::newRow("choice 0 with a stored path") << point << Store{{u"Browser"_s, u"0"_s}, {u"BPath"_s, typed}};
    // 32768 characters are one more than QLineEdit holds by default, so the field shows a cut
    // path. Closing must not store that cut path over the full one.
    QTest::newRow("a path longer than its field holds")
        << point << Store{{u"Browser"_s, u"2"_s}, {u"BPath"_s, QString(32768, u'p')}};
}

// A window that the user changed nothing in writes nothing, so every stored
// value stays as it was, also one that the window could not show as stored.
void tst_Settings::closingRightAfterStart()
{
    QFETCH(QLocale, locale);
    QFETCH(Store, before);

    test::FakePlatform fake(locale);
    seed(fake, before);
    Form1 form(fake);
    QVERIFY(form.close());

    QCOMPARE(stored(fake), before);
    // Checked as well as the stored values, because writing the same values back would leave the
    // store looking unchanged.
    QCOMPARE(fake.writes, QStringList());
    QVERIFY(!form.unloadFailure());

    // What was stored shows again, unchanged, at the next start.
    Form1 again(fake);
    // Closing does not destroy the first form, so its controls can still be compared with those of
    // the second.
    QCOMPARE(Panel::of(again), Panel::of(form));
    QCOMPARE(again.txtK->text(), form.txtK->text());
    QCOMPARE(again.Check1->checkState(), form.Check1->checkState());
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
