// The soak's reference reading and writing of numbers against values worked
// out by hand: an oracle that is wrong would pass a program as wrong as it.

#include "referencenumbers.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

using namespace miv::test;

// Qt Test runs a slot once for each row of the slot with the same name and _data added, so a
// column's name and type must match the QFETCH that reads it.
class tst_ReferenceNumbers : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void writes_data();
    void writes();
    void writesResults_data();
    void writesResults();
    void restoresRate_data();
    void restoresRate();
};

namespace {
const QChar comma = u',';
const QChar point = u'.';
} // namespace

void tst_ReferenceNumbers::reads_data()
{
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << comma << "25" << 25.0;
    QTest::newRow("comma fraction") << comma << "2,5" << 2.5;
    QTest::newRow("point fraction") << point << "2.5" << 2.5;
    QTest::newRow("no digits after the sign") << point << "5." << 5.0;
    QTest::newRow("no digits before the sign") << comma << ",25" << 0.25;
    QTest::newRow("blanks around") << comma << "\t 25 \u00a0" << 25.0;
    QTest::newRow("plus sign") << point << "+7" << 7.0;
    QTest::newRow("minus sign") << point << "\u22124" << -4.0;
    QTest::newRow("exponent") << point << "1E308" << 1e308;
    QTest::newRow("negative exponent with the minus sign") << comma << "15e\u22121" << 1.5;
    QTest::newRow("subnormal") << point << "5e-320" << 5e-320;
    // Too small is not an error: 2.5e-400 lies far below the least subnormal, about 4.9e-324, and
    // reads as zero. Too large is one, as 1e309 in refuses_data shows.
    QTest::newRow("underflow") << comma << "2,5e-400" << 0.0;
    QTest::newRow("long mantissa underflow") << comma << "123456789012345678901e-400" << 0.0;
    QTest::newRow("zero with a huge exponent") << point << "0e99999" << 0.0;
    QTest::newRow("negative zero") << point << "-0" << 0.0;
}

void tst_ReferenceNumbers::reads()
{
    QFETCH(QChar, decimal);
    QFETCH(QString, text);
    QFETCH(double, expected);
    const std::optional<double> value = referenceRead(text, decimal);
    QVERIFY(value);
    // QCOMPARE allows doubles a relative difference of about 1e-12, but an expected zero leaves no
    // room for it, and at 5e-320 neighbouring doubles are already about one part in ten thousand
    // apart, so these rows demand the exact value.
    QCOMPARE(*value, expected);
    // Zero equals negative zero in the comparison above, so only the sign bit shows that "-0" came
    // back as plain zero: expected < 0 is false for 0.0.
    QCOMPARE(std::signbit(*value), expected < 0);
}

void tst_ReferenceNumbers::refuses_data()
{
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << comma << "";
    QTest::newRow("blank") << comma << "  ";
    QTest::newRow("sign alone") << point << "-";
    QTest::newRow("decimal sign alone") << comma << ",";
    QTest::newRow("point in a comma locale") << comma << "2.5";
    QTest::newRow("comma in a point locale") << point << "2,500";
    QTest::newRow("two decimal signs") << point << "1.2.3";
    QTest::newRow("blank inside") << comma << "2 500";
    QTest::newRow("no-break space inside") << comma << "2\u00a0500";
    QTest::newRow("blank before the exponent") << point << "0 e-1";
    QTest::newRow("exponent without digits") << point << "5e+";
    QTest::newRow("exponent alone") << point << "e5";
    QTest::newRow("two signs") << point << "+-5";
    QTest::newRow("letters after") << comma << "12abc";
    QTest::newRow("infinity") << point << "inf";
    QTest::newRow("beyond the range") << point << "1e309";
    QTest::newRow("negative beyond the range") << comma << "-2e400";
}

void tst_ReferenceNumbers::refuses()
{
    QFETCH(QChar, decimal);
    QFETCH(QString, text);
    const std::optional<double> value = referenceRead(text, decimal);
    QVERIFY2(!value, qPrintable(QString::number(value.value_or(0.0))));
}

void tst_ReferenceNumbers::writes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << 2500.0 << 15 << comma << "2500";
    QTest::newRow("comma fraction") << -2.5 << 15 << comma << "-2,5";
    QTest::newRow("zero") << 0.0 << 15 << comma << "0";
    QTest::newRow("negative zero") << -0.0 << 15 << point << "0";
    QTest::newRow("fifteen digits of a third") << 1.0 / 3.0 << 15 << point << "0.333333333333333";
    // The value is 0.99999999999999988898, fifteen nines and then an 8. Rounding at the fifteenth
    // digit carries through all the nines, so the decimal exponent moves from -1 to 0 and the text
    // becomes 1.
    QTest::newRow("rounding up carries into a new digit")
        << 1.0 - std::numeric_limits<double>::epsilon() / 2 << 15 << point << "1";
    // Decimal exponents from -4 up to one below the digit count are written in fixed form: 1.2e-4
    // still is, 1.5e-7 is not, and at fifteen digits 1.2e14 is but 1e15 is not.
    QTest::newRow("smallest fixed exponent") << 0.00012 << 15 << comma << "0,00012";
    QTest::newRow("exponent below -4") << 1.5e-7 << 15 << comma << "1,5E-07";
    QTest::newRow("largest fixed exponent") << 123456789012345.0 << 15 << point << "123456789012345";
    QTest::newRow("exponent of the digit count") << 1e15 << 15 << point << "1E+15";
    QTest::newRow("three exponent digits") << -1e100 << 15 << point << "-1E+100";
    // The .5 is exact in a double of this size, so this is a true tie. Rounding half to even would
    // end in 344; the expected text ends in 345.
    QTest::newRow("tie at fifteen digits away from zero") << 123456789012344.5 << 15 << point << "123456789012345";
    QTest::newRow("negative tie away from zero") << -123456789012344.5 << 15 << comma << "-123456789012345";
    QTest::newRow("tie at seven digits away from zero") << 3466730.5 << 7 << point << "3466731";
    QTest::newRow("tie after an even digit away from zero") << 3466732.5 << 7 << point << "3466733";
    // The value is about 4.7e-10 below the tie. Rounding it to fifteen digits first would give
    // 3466730.50000000 and a second rounding 3466731, so the seven digits have to come from the
    // full value in one step.
    QTest::newRow("just below a tie") << std::nextafter(3466730.5, 0.0) << 7 << point << "3466730";
    QTest::newRow("seven digits of a float") << double(0.1f) << 7 << comma << "0,1";
    QTest::newRow("nine digits of a float") << double(0.1f) << 9 << comma << "0,100000001";
}

void tst_ReferenceNumbers::writes()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);
    QCOMPARE(referenceText(value, digits, decimal), expected);
}

void tst_ReferenceNumbers::writesResults_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fifteen digits") << 2.0 / 3.0 << "0,666666666666667";
    // Fifteen digits would give 1.79769313486232E+308, which is above the largest double and would
    // not read back. The row above keeps fifteen although its text does not return exactly 2/3, so
    // it is the range that decides, not exactness.
    QTest::newRow("largest double needs seventeen") << std::numeric_limits<double>::max() << "1,7976931348623157E+308";
    QTest::newRow("near the top fifteen still fit") << 1.7e308 << "1,7E+308";
}

void tst_ReferenceNumbers::writesResults()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(referenceResultText(value, comma), expected);
}

void tst_ReferenceNumbers::restoresRate_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << "31"
                             << "31";
    QTest::newRow("seven digits of the float") << "31.12345678"
                                               << "31.12346";
    QTest::newRow("float rounding shows") << "16777217"
                                          << "1.677722E+07";
    QTest::newRow("largest float") << "3.4028234e38"
                                   << "3.402823E+38";
    // The largest float is about 3.40282347e38, and texts up to about 3.40282357e38 still round to
    // it. This one lies past that midpoint, so the stored rate is dropped and 25 shown.
    QTest::newRow("beyond the float range") << "3.4028236e38"
                                            << "25";
    QTest::newRow("not a number") << "abc"
                                  << "25";
    QTest::newRow("comma in a point locale") << "2,5"
                                             << "2.5";
    // With three digits after it the comma could be a decimal sign or a group separator, 2.5 or
    // 2500, so the text is refused; the single digit in "2,5" leaves no such doubt.
    QTest::newRow("comma that may group in a point locale") << "2,500"
                                                            << "25";
    QTest::newRow("comma and point") << "2,500.5"
                                     << "25";
    QTest::newRow("nothing stored") << ""
                                    << "25";
    QTest::newRow("blanks around") << " 25.50 "
                                   << "25.5";
}

void tst_ReferenceNumbers::restoresRate()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(referenceRestoredRate(stored, point), expected);
}

QTEST_GUILESS_MAIN(tst_ReferenceNumbers)
#include "tst_referencenumbers.moc"
