#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <concepts>

namespace miv {

// The three number types the program stores and shows.
template <typename T>
concept NumberType = std::same_as<T, double> || std::same_as<T, float> || std::same_as<T, qint16>;

// Reads a number as the user writes it in `locale`. Throws Failure for an empty
// text, a text that is not a finite number, or a value outside T's range.
// A number too small for T reads as zero or the nearest representable value.
template <NumberType T> T TextToNumber(const QString& text, const QLocale& locale);

// The general text form: no grouping, no padding, no trailing fractional zeros,
// an exponent only when the number needs one ("2500", "2,5", "1E+20").
// Throws Failure for a value that is not finite.
QString NumberToText(double value, const QLocale& locale);
QString NumberToText(float value, const QLocale& locale);
QString NumberToText(qint16 value, const QLocale& locale);

} // namespace miv
