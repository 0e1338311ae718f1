/*
 * Reads the field texts as numbers, multiplies or divides by the rate and writes the result in the
 * same locale, so 100 at 25,5 gives 2550 in a Russian one. A zero rate or an unrepresentable
 * result leaves as a Failure, which Form1::convert catches before the message and reset text from
 * here are shown. No state is kept between calls.
 */
#include "conversionrules.h"

#include "failure.h"
#include "numbertext.h"

#include <cmath>

namespace miv {
namespace {

    // Stops an overflow such as 1E308 times 25,5, which yields infinity rather than an error, from
    // reaching a field as text.
    double finite(double result)
    {
        if (!std::isfinite(result))
            throw Failure(QStringLiteral("the result is outside the double range"));
        return result;
    }

} // namespace

QString dollarsToRubles(const QString& dollarsText, const QString& rateText, const QLocale& locale)
{
    const double rate = TextToNumber<double>(rateText, locale);
    const double dollars = TextToNumber<double>(dollarsText, locale);
    return NumberToText(finite(dollars * rate), locale);
}

QString rublesToDollars(const QString& rublesText, const QString& rateText, const QLocale& locale)
{
    const double rubles = TextToNumber<double>(rublesText, locale);
    const double rate = TextToNumber<double>(rateText, locale);
    // Must come before the division, which would give infinity or NaN and so fail in finite() with
    // the wrong reason.
    if (rate == 0.0)
        throw Failure(QStringLiteral("division by zero"));
    return NumberToText(finite(rubles / rate), locale);
}

QString inputErrorMessage()
{
    return QStringLiteral("Возможно в одном или нескольких полях не введены цифры или введены НЕ цифры.") + u'\r'
        + QStringLiteral("Повторите ввод.");
}

QString inputErrorTitle() { return QStringLiteral("Ошибка"); }

QString inputResetText() { return QStringLiteral("000"); }

QString fractionHint(const QLocale& locale)
{
    // A locale with a separator of its own (an Arabic one) keeps the design's word, as a comma locale does.
    return locale.decimalPoint() == u"." ? QStringLiteral("Дробную часть отеляйте точкой.")
                                         : QStringLiteral("Дробную часть отеляйте запятой.");
}

} // namespace miv
