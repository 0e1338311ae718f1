/*
 * Checks that TextToNumber and NumberToText agree with each other under several locales, for
 * double, float and qint16. A text is either read to a known value or refused with a Failure, and
 * a value is written to one exact text. The slots work in pairs: the one ending in _data fills a
 * table, and QtTest then runs its partner once per row, which fetches the columns by name and does
 * the comparing. The locales are shared constants, so results do not depend on the system's
 * settings. The last pair closes the circle by writing a value, reading it and writing it again.
 */
#include "failure.h"
#include "numbertext.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace miv;

// QtTest finds the tests through the private slots and pairs them by name, so a test and its _data
// slot have to be renamed together. A QFETCH must also name a column, with its type, just as the
// table declares it.
class tst_NumberText : public QObject
{
    Q_OBJECT

private slots:
    void readsDouble_data();
    void readsDouble();
    void rejectsDouble_data();
    void rejectsDouble();
    void writesGeneralForm_data();
    void writesGeneralForm();
    void single_data();
    void single();
    void int16_data();
    void int16();
    void int16InAsciiDigits_data();
    void int16InAsciiDigits();
    void roundTrips_data();
    void roundTrips();
};

namespace {
// Decimal comma, with a space-like character for grouping. The German locale below also has the
// comma but groups with a point, which makes "1.000" a different case from "1 000,5".
const QLocale comma(QLocale::Russian, QLocale::Russia);
const QLocale point(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale french(QLocale::French, QLocale::France);
// Arabic, Persian and Bengali have digits of their own, so they show whether a text is written in
// ASCII digits or the locale's.
const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
const QLocale persian(QLocale::Persian, QLocale::Iran);
const QLocale bengali(QLocale::Bangla, QLocale::Bangladesh);
const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
} // namespace

void tst_NumberText::readsDouble_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << comma << "25" << 25.0;
    QTest::newRow("comma fraction in a comma locale") << comma << "2,5" << 2.5;
    QTest::newRow("point fraction in a point locale") << point << "2.5" << 2.5;
    QTest::newRow("leading zeros") << comma << "0025,50" << 25.5;
    QTest::newRow("surrounding blanks") << comma << " 25 " << 25.0;
    QTest::newRow("negative") << point << "-4" << -4.0;
    QTest::newRow("exponent") << point << "1E308" << 1e308;
    QTest::newRow("lower-case exponent") << comma << "1e-300" << 1e-300;
    // Too small for a double is not an error: 1e-400 lies far below the smallest subnormal, about
    // 4.9e-324, and gives 0. Too large is refused, as the rejecting rows show.
    QTest::newRow("underflow reads as zero") << point << "1e-400" << 0.0;
    QTest::newRow("underflow in a comma locale") << comma << "2,5e-400" << 0.0;
    // 5e-320 is below the smallest normal double, about 2.2e-308, but still representable, so it
    // must not be flushed to zero along with 1e-400.
    QTest::newRow("subnormal is kept") << point << "5e-320" << 5e-320;
    // Any mantissa underflows to zero, however many digits it has.
    QTest::newRow("underflow with a long mantissa") << point << "100000000000000000e-400" << 0.0;
    QTest::newRow("underflow with a small mantissa") << comma << "0,00001e-400" << 0.0;
    // The exponent alone does not decide underflow. The mantissa is 5e19, so 5e19 times 1e-339 is
    // 5e-320, which has to survive.
    QTest::newRow("subnormal with a long mantissa") << point << "50000000000000000000e-339" << 5e-320;
    // A locale's exponent mark may be several characters long.
    QTest::newRow("underflow where the locale's exponent is longer") << swedish << "1E-400" << 0.0;
    QTest::newRow("underflow with a Persian exponent mark") << persian << QString::fromUtf8("1×۱۰^-400") << 0.0;
    QTest::newRow("negative zero reads as zero") << point << "-0" << 0.0;
    QTest::newRow("the locale's own digits") << arabic << QString::fromUtf8("٢٫٥") << 2.5;
    QTest::newRow("ASCII digits in a locale with its own") << persian << "15" << 15.0;
    QTest::newRow("full-width digits") << comma << QString::fromUtf8("４０") << 40.0;
    QTest::newRow("full-width comma fraction in a comma locale") << comma << QString::fromUtf8("２，５") << 2.5;
    QTest::newRow("full-width point fraction in a point locale") << point << QString::fromUtf8("２．５") << 2.5;
    QTest::newRow("full-width minus") << point << QString::fromUtf8("－４") << -4.0;
    QTest::newRow("full-width plus") << comma << QString::fromUtf8("＋２５") << 25.0;
    // Full-width and ASCII characters may alternate within one number: a plain 1, a full-width 2,
    // a plain comma and a full-width 5 make 12.5.
    QTest::newRow("full-width and ASCII digits mixed") << comma << QString::fromUtf8("1２,５") << 12.5;
    QTest::newRow("full-width digits with an exponent") << point << QString::fromUtf8("１e-400") << 0.0;
}

void tst_NumberText::readsDouble()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double value = TextToNumber<double>(text, locale);
    QCOMPARE(value, expected);
    // QCOMPARE takes -0.0 and 0.0 as equal, so the sign bit is checked apart. It may be set only
    // where the row expects a negative value, which makes "-0" come back as plain zero.
    QVERIFY(!std::signbit(value) || expected < 0);
}

void tst_NumberText::rejectsDouble_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << comma << "";
    QTest::newRow("blank") << comma << "   ";
    QTest::newRow("letters") << comma << "abc";
    QTest::newRow("digits then letters") << comma << "12abc";
    QTest::newRow("point in a comma locale") << comma << "2.5";
    QTest::newRow("two separators") << point << "1.2.3";
    // The largest double is about 1.8e308, so 1e309 has no finite value and is refused instead of
    // becoming infinity.
    QTest::newRow("beyond the double range") << point << "1e309";
    QTest::newRow("negative beyond the range") << comma << "-2e400";
    QTest::newRow("inf") << point << "inf";
    QTest::newRow("infinity") << point << "-infinity";
    QTest::newRow("nan") << comma << "nan";
    // Reading underflow as zero must not let malformed text through: without a mantissa, or with a
    // letter before it, a tiny exponent does not make the text a number.
    QTest::newRow("exponent alone") << point << "e-400";
    QTest::newRow("bad mantissa with tiny exponent") << point << "x1e-400";
    // No blank may stand inside a number, beside its exponent's mark or sign either.
    QTest::newRow("blank before a tiny exponent") << point << "0 e-1";
    QTest::newRow("blank after a tiny exponent") << comma << "1e -400";
    // A group separator makes a text no number: the hint's "2,500" is no
    // amount under a point locale.
    QTest::newRow("comma grouping in a point locale") << point << "2,500";
    QTest::newRow("grouped fraction in a point locale") << point << "-1,234.5";
    QTest::newRow("space grouping in a point locale") << point << "2 500";
    // Under the German locale the point groups digits. The text is refused instead of being read
    // as 1000 or as 1.
    QTest::newRow("point grouping in a comma locale") << german << "1.000";
    QTest::newRow("space grouping in a comma locale") << comma << "1 000,5";
    QTest::newRow("no-break space grouping") << comma << QString::fromUtf8("2\u00a0500");
    QTest::newRow("narrow no-break space grouping") << french << QString::fromUtf8("2\u202f500");
    QTest::newRow("the locale's own grouping") << arabic << QString::fromUtf8("١٬٠٠٠");
    QTest::newRow("grouped tiny number") << point << "1,000e-400";
    // Full-width characters meet the same rules as their ASCII forms, so this is refused just as
    // "2.5" is under the comma locale.
    QTest::newRow("full-width point in a comma locale") << comma << QString::fromUtf8("２．５");
    QTest::newRow("full-width comma grouping in a point locale") << point << QString::fromUtf8("２，５００");
    QTest::newRow("full-width two separators") << point << QString::fromUtf8("１．２．３");
    QTest::newRow("ideographic space grouping") << comma << QString::fromUtf8("２\u3000５００");
    QTest::newRow("full-width letters") << comma << QString::fromUtf8("４ａ");
    // Unicode compatibility normalisation would turn the superscript into a plain 2 and this text
    // into "22". These three rows keep such characters from passing as digits.
    QTest::newRow("superscript digits are no digits") << comma << QString::fromUtf8("2²");
    QTest::newRow("circled digits are no digits") << comma << QString::fromUtf8("①");
    QTest::newRow("a fraction character is no fraction") << point << QString::fromUtf8("½");
}

void tst_NumberText::rejectsDouble()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // Passes only when a Failure is thrown; returning a value or throwing an unrelated exception
    // fails the row.
    QVERIFY_THROWS_EXCEPTION(Failure, TextToNumber<double>(text, locale));
}

void tst_NumberText::writesGeneralForm_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integral product") << comma << 2500.0 << "2500";
    // Grouping has to be left out because TextToNumber refuses it, so a grouped result could not
    // be read back.
    QTest::newRow("no grouping") << point << 1234567890.0 << "1234567890";
    QTest::newRow("comma fraction") << comma << 2.5 << "2,5";
    QTest::newRow("point fraction") << point << 2.5 << "2.5";
    QTest::newRow("large") << point << 1e20 << "1E+20";
    // The exponent has a sign and at least two digits, hence E-07 and not E-7, while the mantissa
    // keeps the locale's decimal comma.
    QTest::newRow("small") << comma << 1.5e-7 << "1,5E-07";
    // Fifteen significant digits are written; the zero before the point does not count as one.
    QTest::newRow("fifteen digits") << point << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("zero") << comma << 0.0 << "0";
    QTest::newRow("negative zero") << comma << -0.0 << "0";
    QTest::newRow("negative") << point << -4.0 << "-4";
    // Every locale's text reads back: ASCII signs and exponents, where Qt would write others.
    QTest::newRow("arabic fraction") << arabic << -2.5 << QString::fromUtf8("-2٫5");
    QTest::newRow("persian exponent") << persian << 1.5e-7 << QString::fromUtf8("1٫5E-07");
    QTest::newRow("bengali fraction") << bengali << 2.5 << "2.5";
}

void tst_NumberText::writesGeneralForm()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberToText(value, locale), expected);
}

void tst_NumberText::single_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: the text is refused

    QTest::newRow("leading zeros") << comma << "025"
                                   << "25";
    QTest::newRow("trailing fractional zeros") << comma << "25,500"
                                               << "25,5";
    QTest::newRow("three zeros") << comma << "000"
                                 << "0";
    // A float is written with seven significant digits: two before the point and five after it, so
    // 31.12345678 is rounded to 31.12346.
    QTest::newRow("seven digits") << point << "31.12345678"
                                  << "31.12346";
    QTest::newRow("point rate") << point << "25.5"
                                << "25.5";
    QTest::newRow("largest single") << point << "3.4e38"
                                    << "3.4E+38";
    // The largest float is about 3.4028e38. 3.4e38 above still fits, while 3.5e38 is refused
    // although a double could hold it.
    QTest::newRow("beyond the single range") << point << "3.5e38"
                                             << "";
    QTest::newRow("letters") << comma << "abc"
                             << "";
    QTest::newRow("empty") << comma << ""
                           << "";
}

void tst_NumberText::single()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Failure, TextToNumber<float>(text, locale));
        return;
    }
    // Reading and writing both go through float, so the expected text is the normalised form of
    // the input: "25,500" comes back as "25,5".
    QCOMPARE(NumberToText(TextToNumber<float>(text, locale), locale), expected);
}

void tst_NumberText::int16_data()
{
    QTest::addColumn<QString>("text");
    // The column is an int because the refusal marker -99999 lies outside the qint16 range of
    // -32768 to 32767 and so cannot be mistaken for a real result.
    QTest::addColumn<int>("expected"); // -99999: the text is refused

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("two") << "2" << 2;
    QTest::newRow("largest") << "32767" << 32767;
    QTest::newRow("smallest") << "-32768" << -32768;
    // A fraction is rounded, not refused, and a half goes to the even neighbour: 2,5 gives 2,
    // where rounding away from zero would give 3.
    QTest::newRow("half rounds to even") << "2,5" << 2;
    QTest::newRow("just over") << "32768" << -99999;
    QTest::newRow("letters") << "x" << -99999;
    QTest::newRow("empty") << "" << -99999;
}

void tst_NumberText::int16()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected == -99999) {
        QVERIFY_THROWS_EXCEPTION(Failure, TextToNumber<qint16>(text, comma));
        return;
    }
    QCOMPARE(TextToNumber<qint16>(text, comma), qint16(expected));
    // Writing is checked against the expected number, not the input, so the row with "2,5"
    // compares "2" with "2".
    QCOMPARE(NumberToText(qint16(expected), comma), QString::number(expected));
}

// The version label and the stored switches are written in ASCII digits,
// not the locale's own ("١"), which other locales cannot read.
void tst_NumberText::int16InAsciiDigits_data()
{
    QTest::addColumn<QLocale>("locale");

    QTest::newRow("arabic") << arabic;
    QTest::newRow("persian") << persian;
    QTest::newRow("bengali") << bengali;
    QTest::newRow("comma") << comma;
}

void tst_NumberText::int16InAsciiDigits()
{
    QFETCH(QLocale, locale);
    QCOMPARE(NumberToText(qint16(15), locale), QStringLiteral("15"));
    QCOMPARE(NumberToText(qint16(-2), locale), QStringLiteral("-2"));
    QCOMPARE(NumberToText(qint16(32767), locale), QStringLiteral("32767"));
    // The ASCII "1" has to be readable even under the locales that have digits of their own.
    QCOMPARE(TextToNumber<qint16>(QStringLiteral("1"), locale), qint16(1));
}

void tst_NumberText::roundTrips_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");

    // Written in ASCII digits round the locale's decimal separator, which every locale reads back.
    for (const auto& [name, locale] :
         {std::pair{"comma", comma}, std::pair{"point", point}, std::pair{"arabic", arabic},
          std::pair{"persian", persian}, std::pair{"bengali", bengali}}) {
        QTest::addRow("%s: third", name) << locale << 1.0 / 3.0;
        // The largest double, 1.7976931348623157e308, rounds up to 1.79769313486232E+308 in
        // fifteen digits. That is beyond the range and would be refused on reading, so this value
        // needs more digits.
        QTest::addRow("%s: largest double", name) << locale << std::numeric_limits<double>::max();
        // Where fifteen digits do not read back, seventeen do; sixteen may name a neighbour.
        QTest::addRow("%s: two below the largest double", name)
            << locale << std::nextafter(std::nextafter(std::numeric_limits<double>::max(), 0.0), 0.0);
        // Fifteen digits turn 2.2250738585072014e-308 into a text slightly below the normal range,
        // so the reader has to accept subnormals for the trip to work.
        QTest::addRow("%s: smallest normal", name) << locale << std::numeric_limits<double>::min();
        QTest::addRow("%s: subnormal", name) << locale << std::numeric_limits<double>::denorm_min();
        QTest::addRow("%s: ten-digit result", name) << locale << 2499999975.0;
    }
}

// What the program writes, it must be able to read back to the same text.
void tst_NumberText::roundTrips()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    const QString text = NumberToText(value, locale);
    // Texts are compared, not doubles, because digits may be lost on the first writing. One third
    // becomes 0.333333333333333, which reads as a slightly smaller double but is written as the
    // same text again.
    QCOMPARE(NumberToText(TextToNumber<double>(text, locale), locale), text);
}

// No widgets are needed here, so the test runs on a QCoreApplication. The moc include that follows
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"
