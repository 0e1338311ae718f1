/*
 * Checks the rules that turn stored settings text into values and the rules that turn dialog state
 * back into stored entries. Both tests are table-driven: a _data slot fills rows, and its partner
 * slot runs once per row. Loading rows go through loadedFrom, which picks a loader by key and
 * reduces a value, a missing choice or a thrown Failure to one comparable text. Writing rows hand
 * a check box value, a rate text, a browser panel and a locale to settingsWrites, then compare the
 * resulting entries in order.
 */
#include "failure.h"
#include "settingsrules.h"

#include <QStringList>
#include <QTest>
#include <optional>

using namespace miv;

namespace {

// The locales are picked for their separators. Russian has a decimal comma, English a decimal
// point with a grouping comma, German a decimal comma with a grouping point, and Egyptian Arabic a
// decimal sign that is neither comma nor point.
const QLocale comma(QLocale::Russian, QLocale::Russia);
const QLocale point(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale arabic(QLocale::Arabic, QLocale::Egypt);

// Differs from the standard MSIE path used in writes_data, so a row shows which of the two was
// written. The Cyrillic folder and the inner blank must come through unchanged.
const QString typedMsie = QStringLiteral("D:\\Программы\\IE 6\\iexplore.exe");
const QString netscape = QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe");

// Expected text for rows whose loader throws Failure. It must stay different from every text a
// successful load can give.
const QString fails = QStringLiteral("Failure");
// Kept apart from the failure text: the stored text was readable as a number, but the number names
// no browser choice.
const QString noChoice = QStringLiteral("no choice");

QString describe(std::optional<BrowserChoice> choice)
{
    if (!choice)
        return noChoice;
    switch (*choice) {
    case BrowserChoice::StandardMsie:
        return QStringLiteral("standard MSIE");
    case BrowserChoice::MsieElsewhere:
        return QStringLiteral("MSIE elsewhere");
    case BrowserChoice::OtherBrowser:
        return QStringLiteral("other browser");
    }
    // Reached only by a value outside the three enumerators, so a failed comparison shows its
    // number instead of hiding it.
    return QStringLiteral("choice %1").arg(int(*choice));
}

// What the loader of `key` makes of a stored text, as a text a failed comparison can show.
QString loadedFrom(const QString& key, const QString& stored, const QLocale& locale)
{
    // Only Failure becomes a result text. An exception of another type leaves this function and is
    // not mistaken for an expected failure.
    try {
        if (key == u"Kurs")
            return rateFromStore(stored, locale);
        // QString::number ignores the locale, so the expected Beep texts are plain digits in every
        // row.
        if (key == u"Beep")
            return QString::number(beepFromStore(stored, locale));
        // Every key other than the two above ends up here, so rows for a further key need their
        // own branch first.
        return describe(browserChoiceFromStore(stored, locale));
    } catch (const Failure&) {
        return fails;
    }
}

} // namespace

// Lets addColumn and QFETCH carry a BrowserPanel. It has to stand at global scope, outside the
// unnamed namespace, and before the first use as a column type.
Q_DECLARE_METATYPE(BrowserPanel)

class tst_SettingsRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: loads_data runs before loads, and writes_data before
    // writes. Renaming one without the other leaves the test without its rows.
    void loads_data();
    void loads();
    void writes_data();
    void writes();
};

// Each row must stream its values in the order and with the types of the columns. Plain string
// literals arrive as QString.
void tst_SettingsRules::loads_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("loaded"); // txtK's text, Check1's value or the browser choice

    QTest::newRow("Kurs: leading and trailing zeros, comma locale") << "Kurs" << comma << "025,50"
                                                                    << "25,5";
    QTest::newRow("Kurs: point fraction in a point locale") << "Kurs" << point << "25.50"
                                                            << "25.5";
    QTest::newRow("Kurs: 000 after an input error") << "Kurs" << comma << "000"
                                                    << "0";
    // Seven significant digits remain, the last one rounded: 25,123456789 becomes 25,12346.
    QTest::newRow("Kurs: single precision keeps seven digits") << "Kurs" << comma << "25,123456789"
                                                               << "25,12346";
    QTest::newRow("Kurs: trailing zeros to a whole number, point locale") << "Kurs" << point << "30.00"
                                                                          << "30";
    QTest::newRow("Kurs: negative") << "Kurs" << point << "-3.25"
                                    << "-3.25";
    // The largest single is about 3.4028235E+38, so this value still fits, while -3.5e38 further
    // down does not.
    QTest::newRow("Kurs: just inside the single range") << "Kurs" << point << "3.402823E+38"
                                                        << "3.402823E+38";
    QTest::newRow("Kurs: empty") << "Kurs" << comma << "" << fails;
    QTest::newRow("Kurs: blank") << "Kurs" << comma << "   " << fails;
    QTest::newRow("Kurs: letters") << "Kurs" << comma << "abc" << fails;
    // A rate may use the other separator; the result is shown with the locale's own one.
    QTest::newRow("Kurs: point fraction in a comma locale") << "Kurs" << comma << "25.5"
                                                            << "25,5";
    QTest::newRow("Kurs: comma fraction in a point locale") << "Kurs" << point << "25,5"
                                                            << "25.5";
    QTest::newRow("Kurs: other separator, zeros and blanks") << "Kurs" << comma << " 027.50 "
                                                             << "27,5";
    QTest::newRow("Kurs: other separator with an exponent") << "Kurs" << comma << "-2.5E+3"
                                                            << "-2500";
    // German groups with the point, but one digit after it cannot be a group of three, so it
    // counts as a decimal sign.
    QTest::newRow("Kurs: other separator, where it groups") << "Kurs" << german << "27.5"
                                                            << "27,5";
    QTest::newRow("Kurs: other separator in a locale with its own")
        << "Kurs" << arabic << "27,5" << QString::fromUtf8("27٫5");
    QTest::newRow("Kurs: other separator and four fraction digits") << "Kurs" << point << "1,0005"
                                                                    << "1.0005";
    // With three digits after the separator the text could mean 2500 or 2.5, so a failure is
    // expected instead of a guess. Four digits, as in 1,0005 above, leave no such doubt.
    QTest::newRow("Kurs: other separator before three digits may group") << "Kurs" << point << "2,500" << fails;
    QTest::newRow("Kurs: a point that may group, comma locale") << "Kurs" << comma << "-1.000" << fails;
    QTest::newRow("Kurs: two points in a comma locale") << "Kurs" << comma << "1.000.5" << fails;
    QTest::newRow("Kurs: both separators") << "Kurs" << comma << "1.000,5" << fails;
    QTest::newRow("Kurs: both separators, point locale") << "Kurs" << point << "1,000.5" << fails;
    QTest::newRow("Kurs: other separator with a blank inside") << "Kurs" << comma << "25 .5" << fails;
    QTest::newRow("Kurs: other separator, beyond the single range") << "Kurs" << comma << "1.5E39" << fails;
    QTest::newRow("Kurs: other separator alone") << "Kurs" << comma << "." << fails;
    // 1E39 fits a double but not a single, so the range has to be checked after parsing too.
    QTest::newRow("Kurs: beyond the single range") << "Kurs" << comma << "1E39" << fails;
    QTest::newRow("Kurs: negative beyond the single range") << "Kurs" << point << "-3.5e38" << fails;
    QTest::newRow("Kurs: beyond the double range") << "Kurs" << point << "1e400" << fails;
    QTest::newRow("Kurs: infinity") << "Kurs" << point << "inf" << fails;

    QTest::newRow("Beep: 0 unchecked") << "Beep" << comma << "0"
                                       << "0";
    QTest::newRow("Beep: 1 checked") << "Beep" << comma << "1"
                                     << "1";
    QTest::newRow("Beep: 2 greyed") << "Beep" << point << "2"
                                    << "2";
    // 2,5 lies midway between 2 and 3 and goes to the even 2; rounding half up would give 3.
    QTest::newRow("Beep: a fraction rounds half to even") << "Beep" << comma << "2,5"
                                                          << "2";
    QTest::newRow("Beep: 7 is no check box value") << "Beep" << comma << "7" << fails;
    QTest::newRow("Beep: negative") << "Beep" << comma << "-1" << fails;
    // Cutting 65536 down to 16 bits would leave 0, which would pass as unchecked.
    QTest::newRow("Beep: beyond the 16-bit range") << "Beep" << point << "65536" << fails;
    QTest::newRow("Beep: letters") << "Beep" << comma << "x" << fails;
    QTest::newRow("Beep: empty") << "Beep" << comma << "" << fails;

    QTest::newRow("Browser: 0 MSIE at its standard place") << "Browser" << comma << "0"
                                                           << "standard MSIE";
    QTest::newRow("Browser: 1 MSIE elsewhere") << "Browser" << comma << "1"
                                               << "MSIE elsewhere";
    QTest::newRow("Browser: 2 another browser") << "Browser" << point << "2"
                                                << "other browser";
    QTest::newRow("Browser: 1 with a decimal comma") << "Browser" << comma << "1,0"
                                                     << "MSIE elsewhere";
    QTest::newRow("Browser: 2 with a decimal point") << "Browser" << point << "2.0"
                                                     << "other browser";
    QTest::newRow("Browser: negative zero") << "Browser" << point << "-0"
                                            << "standard MSIE";
    // A number other than 0, 1 or 2 gives an empty choice here, whereas Beep fails on 7.
    QTest::newRow("Browser: 5 is no choice") << "Browser" << comma << "5" << noChoice;
    // Browser numbers are not rounded: as a Beep value 1,5 would become 2, here it matches no
    // choice.
    QTest::newRow("Browser: a fraction is no choice") << "Browser" << comma << "1,5" << noChoice;
    QTest::newRow("Browser: -1 is no choice") << "Browser" << point << "-1" << noChoice;
    QTest::newRow("Browser: beyond the 16-bit range is no choice") << "Browser" << point << "70000" << noChoice;
    QTest::newRow("Browser: letters") << "Browser" << comma << "x" << fails;
    QTest::newRow("Browser: empty") << "Browser" << comma << "" << fails;
    // Unlike Kurs, Browser does not accept the other separator.
    QTest::newRow("Browser: a point in a comma locale") << "Browser" << comma << "2.0" << fails;
    QTest::newRow("Browser: beyond the double range") << "Browser" << point << "1e999" << fails;
}

void tst_SettingsRules::loads()
{
    // The names given to QFETCH must match the column names, and the types must match too.
    QFETCH(QString, key);
    QFETCH(QLocale, locale);
    QFETCH(QString, stored);
    QFETCH(QString, loaded);

    QCOMPARE(loadedFrom(key, stored, locale), loaded);
}

void tst_SettingsRules::writes_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("check1");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<BrowserPanel>("panel");
    QTest::addColumn<QStringList>("written"); // key=value, in order

    const auto o1 = BrowserPanel::Option::Option1;
    const auto o2 = BrowserPanel::Option::Option2;
    const QString standard = QStringLiteral("BPath=C:\\Program Files\\Internet Explorer\\iexplore.exe");

    // The panel values are the option, the Check2 value, then the paths of Text1 and Text2. Both
    // paths are strings, so swapping them would still compile. With Option1 and 0 the standard
    // path is written and the typed one ignored.
    QTest::newRow("beep on, standard MSIE") << comma << 1 << "25" << BrowserPanel{o1, 0, typedMsie, netscape}
                                            << QStringList{"Beep=1", "Kurs=25", "Browser=0", standard};
    QTest::newRow("beep off, point locale") << point << 0 << "25.5" << BrowserPanel{o1, 0, typedMsie, netscape}
                                            << QStringList{"Beep=0", "Kurs=25.5", "Browser=0", standard};
    // The value 2 leaves out the Beep entry altogether, so the list is one shorter.
    QTest::newRow("greyed beep is not written") << comma << 2 << "25" << BrowserPanel{o1, 0, typedMsie, netscape}
                                                << QStringList{"Kurs=25", "Browser=0", standard};
    // The rate is passed on character for character: blanks, zeros and the stray x all stay.
    QTest::newRow("rate as txtK shows it, unread")
        << comma << 1 << "  025,50x" << BrowserPanel{o1, 0, typedMsie, netscape}
        << QStringList{"Beep=1", "Kurs=  025,50x", "Browser=0", standard};
    QTest::newRow("an empty rate is written empty") << comma << 0 << "" << BrowserPanel{o1, 0, typedMsie, netscape}
                                                    << QStringList{"Beep=0", "Kurs=", "Browser=0", standard};
    QTest::newRow("MSIE at Text1's path") << comma << 1 << "25" << BrowserPanel{o1, 1, typedMsie, netscape}
                                          << QStringList{"Beep=1", "Kurs=25", "Browser=1", "BPath=" + typedMsie};
    // An empty path is still written as an empty BPath; the standard path does not step in.
    QTest::newRow("MSIE at an empty Text1") << comma << 0 << "25" << BrowserPanel{o1, 1, QString(), netscape}
                                            << QStringList{"Beep=0", "Kurs=25", "Browser=1", "BPath="};
    // Only the outer blanks go; the one inside "IE 6" stays.
    QTest::newRow("MSIE at Text1, blanks round it dropped")
        << comma << 1 << "25" << BrowserPanel{o1, 1, "  " + typedMsie + " ", netscape}
        << QStringList{"Beep=1", "Kurs=25", "Browser=1", "BPath=" + typedMsie};
    QTest::newRow("another browser, blanks round it dropped")
        << comma << 1 << "25" << BrowserPanel{o2, 0, typedMsie, "  E:\\Opera\\opera.exe "}
        << QStringList{"Beep=1", "Kurs=25", "Browser=2", "BPath=E:\\Opera\\opera.exe"};
    // The leading blank stands outside the quotes, so both the blank and the quotes have to be
    // removed.
    QTest::newRow("another browser, a copied path unquoted")
        << comma << 1 << "25" << BrowserPanel{o2, 0, typedMsie, " \"C:\\Fake\\fakebrowser.exe\""}
        << QStringList{"Beep=1", "Kurs=25", "Browser=2", "BPath=C:\\Fake\\fakebrowser.exe"};
    QTest::newRow("another browser at an empty Text2")
        << comma << 1 << "25" << BrowserPanel{o2, 0, typedMsie, QString()}
        << QStringList{"Beep=1", "Kurs=25", "Browser=2", "BPath="};
    // With Option2 the value 1 of Check2 has no effect: Browser is 2 and the path comes from
    // Text2.
    QTest::newRow("another browser ignores Check2, greyed beep")
        << point << 2 << "30" << BrowserPanel{o2, 1, typedMsie, netscape}
        << QStringList{"Kurs=30", "Browser=2", "BPath=" + netscape};
}

void tst_SettingsRules::writes()
{
    QFETCH(QLocale, locale);
    QFETCH(int, check1);
    QFETCH(QString, rate);
    QFETCH(BrowserPanel, panel);
    QFETCH(QStringList, written);

    QStringList actual;
    // Joining each pair into one text keeps the order of the writes, so a missing, extra or moved
    // entry fails the comparison.
    for (const auto& [key, value] : settingsWrites(check1, rate, panel, locale))
        actual << key + u'=' + value;
    QCOMPARE(actual, written);
}

// The tests need no windows, so this main creates a QCoreApplication. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_SettingsRules)
#include "tst_settingsrules.moc"
