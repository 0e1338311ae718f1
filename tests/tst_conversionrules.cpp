/*
 * Checks the two conversion functions without a window: an amount, a rate and a locale go in, and
 * either a text comes out or a Failure is thrown. One table serves both directions, and converts()
 * picks the function by the row's direction. An empty result in a row means that a Failure is due;
 * blamed may then give the text that its reason must quote.
 */
#include "conversionrules.h"
#include "failure.h"

#include <QTest>
#include <optional>

using namespace miv;

namespace {

// Fixed locales, so the table does not depend on the machine's settings: the first writes a
// decimal comma, the second a point.
const QLocale comma(QLocale::Russian, QLocale::Russia);
const QLocale point(QLocale::English, QLocale::UnitedStates);

enum class Direction { ToRubles, ToDollars };

} // namespace

Q_DECLARE_METATYPE(Direction)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_ConversionRules : public QObject
{
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
};

void tst_ConversionRules::converts_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("amount"); // dollars to rubles, rubles to dollars
    QTest::addColumn<QString>("rate");
    QTest::addColumn<std::optional<QString>>("result"); // none: Failure
    // For a failure: the text its reason names, the one read first when both are bad.
    QTest::addColumn<std::optional<QString>>("blamed");

    // Qt Test checks each value in a row against its column's exact type. A bare "2500" would
    // count as a QString and not fit the optional columns, hence the wrapping.
    const auto ok = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // Both are the same empty optional; the two names only tell the columns apart. A row with
    // fails and nobody expects a failure but does not check whose text it names.
    const std::optional<QString> fails;
    const std::optional<QString> nobody;
    const Direction r = Direction::ToRubles;
    const Direction d = Direction::ToDollars;

    QTest::newRow("to rubles: 100 at 25") << r << comma << "100"
                                          << "25" << ok("2500") << nobody;
    QTest::newRow("to rubles: point locale") << r << point << "100"
                                             << "25" << ok("2500") << nobody;
    QTest::newRow("to rubles: comma fractions") << r << comma << "10"
                                                << "0,25" << ok("2,5") << nobody;
    QTest::newRow("to rubles: point fractions") << r << point << "10"
                                                << "0.25" << ok("2.5") << nobody;
    QTest::newRow("to rubles: rate 0") << r << comma << "100"
                                       << "0" << ok("0") << nobody;
    // 000 reads as the number 0, and 0 times 0 is a plain 0. The same two texts fail to dollars,
    // where they make 0 divided by 0.
    QTest::newRow("to rubles: the texts an input error leaves") << r << comma << "000"
                                                                << "000" << ok("0") << nobody;
    QTest::newRow("to rubles: negative dollars") << r << comma << "-4"
                                                 << "25" << ok("-100") << nobody;
    QTest::newRow("to rubles: ten-digit result") << r << comma << "1234567,89"
                                                 << "1000" << ok("1234567890") << nobody;
    // 1E200 times 25 is 2.5E+201, still within a double, so it is a result; the next row's 1E616
    // is not.
    QTest::newRow("to rubles: exponent for a large result") << r << point << "1E200"
                                                            << "25" << ok("2.5E+201") << nobody;
    QTest::newRow("to rubles: product beyond the double range") << r << point << "1E308"
                                                                << "1E308" << fails << nobody;
    // For the empty text the reason must contain two quotation marks side by side.
    QTest::newRow("to rubles: empty dollars") << r << comma << ""
                                              << "25" << fails << ok("");
    QTest::newRow("to rubles: letters for a rate") << r << comma << "100"
                                                   << "abc" << fails << ok("abc");
    // The other locale's mark is an error, not a guess: 2.5 must not pass as 2,5 or as 25.
    QTest::newRow("to rubles: point fraction in a comma locale") << r << comma << "2.5"
                                                                 << "25" << fails << ok("2.5");
    QTest::newRow("to rubles: the rate is read first") << r << comma << "dollars"
                                                       << "rate" << fails << ok("rate");

    QTest::newRow("to dollars: 2500 at 25") << d << comma << "2500"
                                            << "25" << ok("100") << nobody;
    QTest::newRow("to dollars: 10 at 4, comma locale") << d << comma << "10"
                                                       << "4" << ok("2,5") << nobody;
    QTest::newRow("to dollars: 10 at 4, point locale") << d << point << "10"
                                                       << "4" << ok("2.5") << nobody;
    QTest::newRow("to dollars: negative rubles") << d << comma << "-10"
                                                 << "4" << ok("-2,5") << nobody;
    QTest::newRow("to dollars: negative rate") << d << comma << "100"
                                               << "-4" << ok("-25") << nobody;
    QTest::newRow("to dollars: zero rubles") << d << comma << "0"
                                             << "25" << ok("0") << nobody;
    // The true quotient, 1E-600, is below the smallest double and becomes 0. That counts as a
    // result, unlike a quotient that is too large.
    QTest::newRow("to dollars: underflow to zero") << d << point << "1E-300"
                                                   << "1E300" << ok("0") << nobody;
    QTest::newRow("to dollars: ten-digit result") << d << point << "98765432100"
                                                  << "10" << ok("9876543210") << nobody;
    QTest::newRow("to dollars: rate 0") << d << comma << "100"
                                        << "0" << fails << nobody;
    // 0 divided by 0 is not a number, while the row above gives infinity; both must end in a
    // Failure.
    QTest::newRow("to dollars: 0 at 0") << d << comma << "0"
                                        << "0" << fails << nobody;
    QTest::newRow("to dollars: the texts an input error leaves") << d << comma << "000"
                                                                 << "000" << fails << nobody;
    QTest::newRow("to dollars: quotient beyond the double range") << d << point << "1E308"
                                                                  << "1E-308" << fails << nobody;
    QTest::newRow("to dollars: empty rate") << d << point << "100"
                                            << "" << fails << ok("");
    QTest::newRow("to dollars: comma fraction in a point locale") << d << point << "2,5"
                                                                  << "4" << fails << ok("2,5");
    // Both texts are bad, and the amount is blamed here, while to rubles it is the rate: the two
    // functions read their texts in opposite order.
    QTest::newRow("to dollars: the rubles are read first") << d << comma << "rubles"
                                                           << "rate" << fails << ok("rubles");
}

void tst_ConversionRules::converts()
{
    QFETCH(Direction, direction);
    QFETCH(QLocale, locale);
    QFETCH(QString, amount);
    QFETCH(QString, rate);
    QFETCH(std::optional<QString>, result);
    QFETCH(std::optional<QString>, blamed);

    const auto convert = [&] {
        return direction == Direction::ToRubles ? dollarsToRubles(amount, rate, locale)
                                                : rublesToDollars(amount, rate, locale);
    };
    // Stays empty unless the conversion returns. If a row expects a failure and none comes, the
    // last comparison sets a text against an empty result and fails.
    std::optional<QString> converted;
    try {
        converted = convert();
    } catch (const Failure& failure) {
        // A failure where a result was due names its reason, and the rest of the table still runs.
        QVERIFY2(!result, qPrintable(QStringLiteral("failed: ") + failure.reason()));
        // The quotation marks belong to the search, so "rate" must be quoted as a whole text and
        // not merely occur in the sentence.
        if (blamed)
            QVERIFY2(failure.reason().contains(u'"' + *blamed + u'"'), qPrintable(failure.reason()));
        // The expected failure has been checked, so the row ends here as passed.
        return;
    }
    QCOMPARE(converted, result);
}

// The rules need no widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ConversionRules)
#include "tst_conversionrules.moc"
