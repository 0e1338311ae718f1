#pragma once

#include <QLocale>
#include <QString>

namespace miv {

// The two conversions at a rate of rubles per dollar, the texts read and the
// result written in `locale`. Each throws Failure for a text that is not a
// number, a zero rate, or a result outside the double range.
QString dollarsToRubles(const QString& dollarsText, const QString& rateText, const QLocale& locale);
QString rublesToDollars(const QString& rublesText, const QString& rateText, const QLocale& locale);

// What the user is told when a conversion fails, and what the three fields then show.
QString inputErrorMessage();
QString inputErrorTitle();
QString inputResetText();

// The hint under the rate, which names the decimal separator that `locale` reads:
// the comma, as the window was drawn for, or the point where the locale reads a point.
QString fractionHint(const QLocale& locale);

} // namespace miv
