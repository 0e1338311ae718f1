#include "numbertext.h"

#include "failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace miv {
namespace {

    // QLocale refuses a text whose value underflows ("1e-400"), yet such a number
    // lies inside the range: it is the nearest representable value, as for a result.
    std::optional<double> readUnderflow(const QString& text, const QLocale& locale)
    {
        // Miv writes "E" in every locale; a locale may have a longer mark of its own ("×10^").
        QString mark = QStringLiteral("E");
        qsizetype e = text.lastIndexOf(mark, -1, Qt::CaseInsensitive);
        if (e < 0) {
            mark = locale.exponential();
            e = text.lastIndexOf(mark, -1, Qt::CaseInsensitive);
        }
        if (e <= 0)
            return std::nullopt;
        const QStringView mantissaText = QStringView(text).left(e);
        const QStringView exponentText = QStringView(text).mid(e + mark.size());
        // Each part alone would pass blanks round it; inside a number they are none of it.
        for (const QStringView part : {mantissaText, exponentText}) {
            if (part.isEmpty() || part.front().isSpace() || part.back().isSpace())
                return std::nullopt;
        }
        bool mantissaOk = false;
        bool exponentOk = false;
        const double mantissa = locale.toDouble(mantissaText, &mantissaOk);
        const int exponent = locale.toInt(exponentText, &exponentOk);
        if (!mantissaOk || !exponentOk || exponent >= 0 || !std::isfinite(mantissa))
            return std::nullopt;
        // from_chars, unlike strtod, reads the same whatever the C library's locale.
        // The mantissa is written with an exponent of its own, which joins the text's.
        const QByteArray written = QByteArray::number(mantissa, 'e', 17);
        const qsizetype e2 = written.indexOf('e');
        const QByteArray plain
            = written.left(e2) + 'e' + QByteArray::number(qint64(written.mid(e2 + 1).toInt()) + exponent);
        double value = 0.0;
        const auto [end, error] = std::from_chars(plain.cbegin(), plain.cend(), value);
        if (error == std::errc::result_out_of_range)
            value = std::copysign(0.0, mantissa);
        else if (error != std::errc() || end != plain.cend())
            return std::nullopt;
        if (std::abs(value) > std::numeric_limits<double>::min())
            return std::nullopt; // not an underflow after all
        return value;
    }

    // Full-width digits, signs, comma and point (an East Asian input method's
    // default, and pastes from Japanese or Chinese text) are the ASCII ones as
    // compatibility normalisation reads them. Only these: NFKC also turns "²"
    // and "①" into digits, and "10²" read as 102 would be another number.
    QString asciiFullWidth(const QString& text)
    {
        const auto fullWidth = [](QChar c) {
            return (c >= u'\uFF10' && c <= u'\uFF19') || c == u'\uFF0B' || c == u'\uFF0C' || c == u'\uFF0D'
                || c == u'\uFF0E';
        };
        if (std::none_of(text.cbegin(), text.cend(), fullWidth))
            return text;
        QString ascii;
        ascii.reserve(text.size());
        for (const QChar c : text)
            ascii += fullWidth(c) ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
        return ascii;
    }

    double readDouble(const QString& typed, const QLocale& userLocale)
    {
        const QString text = asciiFullWidth(typed);
        // A group separator is never part of a number: "2,500" under a point
        // locale is the hint's decimal comma, not two and a half thousand, and
        // Miv never writes grouping, so every text it writes still reads back.
        QLocale locale = userLocale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        double value = locale.toDouble(text, &ok);
        if (!ok) {
            const auto tiny = readUnderflow(text.trimmed(), locale);
            if (!tiny)
                throw Failure(QStringLiteral("not a number: \"%1\"").arg(text.left(40)));
            value = *tiny;
        }
        // QLocale reads "inf" and "nan"; to a user they are not numbers.
        if (!std::isfinite(value))
            throw Failure(QStringLiteral("not a finite number: \"%1\"").arg(text.left(40)));
        return value + 0.0; // no negative zero
    }

    QString general(double value, int digits, const QLocale& locale)
    {
        if (!std::isfinite(value))
            throw Failure(QStringLiteral("not a finite number"));
        // ASCII digits, sign and exponent with the locale's decimal separator:
        // Qt cannot read back its own signs and exponents in some locales with
        // digits of their own (Arabic, Persian), while every locale reads these.
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value + 0.0, 'G', digits).replace(u'.', locale.decimalPoint());
    }

} // namespace

template <> double TextToNumber<double>(const QString& text, const QLocale& locale) { return readDouble(text, locale); }

template <> float TextToNumber<float>(const QString& text, const QLocale& locale)
{
    const double value = readDouble(text, locale);
    if (std::abs(value) > std::numeric_limits<float>::max())
        throw Failure(QStringLiteral("outside the single-precision range: \"%1\"").arg(text.left(40)));
    return static_cast<float>(value) + 0.0f;
}

template <> qint16 TextToNumber<qint16>(const QString& text, const QLocale& locale)
{
    // Fractions round half to even, as the integer conversions of the platform do.
    const double value = std::nearbyint(readDouble(text, locale));
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw Failure(QStringLiteral("outside the 16-bit range: \"%1\"").arg(text.left(40)));
    return static_cast<qint16>(value);
}

QString NumberToText(double value, const QLocale& locale)
{
    QString text = general(value, 15, locale);
    // Near the top of the range, fifteen digits can round past the largest
    // double. Seventeen read back to the very same value, so the text stays
    // what the program writes for it; sixteen read back to a neighbour, which
    // fifteen digits fit again.
    if (std::abs(value) > 1e308) {
        bool ok = false;
        locale.toDouble(text, &ok);
        if (!ok)
            return general(value, 17, locale);
    }
    return text;
}

QString NumberToText(float value, const QLocale& locale) { return general(value, 7, locale); }

// Plain ASCII digits in every locale: the stored switches and the version
// label must read the same under any locale, and every locale reads them.
QString NumberToText(qint16 value, const QLocale&) { return QString::number(value); }

} // namespace miv
