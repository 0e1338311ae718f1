#pragma once

// A second reading and writing of number texts, made without QLocale's number
// functions or the program's own, so that the soak can tell what a conversion
// or a restored rate must show without asking the code it checks. It knows a
// locale by its decimal sign alone, which holds for the locales the soak runs in.

#include <QRegularExpression>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace miv::test {

// The value of `text` as a user's number, or nothing when it is none: blanks
// around, a sign (the minus sign as well as the hyphen), digits with the
// decimal sign somewhere among them, an exponent. No grouping, no blank
// inside. Too small a value reads as zero, too large as none.
inline std::optional<double> referenceRead(QStringView text, QChar decimal)
{
    const auto minus = [](QChar c) { return c == u'-' || c == u'\u2212'; };
    const auto sign = [&](QChar c) { return minus(c) || c == u'+'; };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    while (!text.isEmpty() && text.front().isSpace())
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);

    std::string plain; // what from_chars reads: no plus sign, a point
    qsizetype i = 0;
    if (i < text.size() && sign(text[i]))
        plain += minus(text[i++]) ? "-" : "";
    qsizetype digits = 0;
    bool nonZero = false;
    bool sawDecimal = false;
    for (; i < text.size(); ++i) {
        if (digit(text[i])) {
            ++digits;
            nonZero = nonZero || text[i] != u'0';
            plain += char(text[i].unicode());
        } else if (text[i] == decimal && !sawDecimal) {
            sawDecimal = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && sign(text[i]))
            negativeExponent = minus(text[i++]);
        plain += negativeExponent ? "-" : "";
        const qsizetype start = i;
        for (; i < text.size() && digit(text[i]); ++i)
            plain += char(text[i].unicode());
        if (i == start)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range)
        return nonZero && !negativeExponent ? std::nullopt : std::optional(0.0);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value + 0.0; // no negative zero
}

// `value` in general form with `significant` digits: rounded from its exact
// decimal digits, a tie away from zero; no trailing fractional zeros; an
// exponent of at least two digits when the number's is below -4 or not below
// `significant`; ASCII digits with the locale's decimal sign.
inline QString referenceText(double value, int significant, QChar decimal)
{
    value += 0.0;
    if (value == 0.0)
        return QStringLiteral("0");
    // Every finite double is a decimal fraction of at most 767 significant digits.
    std::array<char, 800> exact{};
    const auto written
        = std::to_chars(exact.data(), exact.data() + exact.size(), std::abs(value), std::chars_format::scientific, 770);
    const std::string_view all(exact.data(), written.ptr);
    const std::size_t e = all.find('e');
    int exponent = 0;
    std::from_chars(all.data() + e + (all[e + 1] == '+' ? 2 : 1), all.data() + all.size(), exponent);
    std::string digits;
    for (const char c : all.substr(0, e)) {
        if (c != '.')
            digits += c;
    }

    std::string kept = digits.substr(0, std::size_t(significant));
    if (digits[std::size_t(significant)] >= '5') {
        std::size_t k = kept.size();
        while (k > 0 && kept[k - 1] == '9')
            kept[--k] = '0';
        if (k == 0) {
            kept.insert(0, 1, '1');
            kept.pop_back();
            ++exponent;
        } else {
            ++kept[k - 1];
        }
    }
    while (kept.size() > 1 && kept.back() == '0')
        kept.pop_back();

    QString text = value < 0 ? QStringLiteral("-") : QString();
    const QString digitText = QString::fromLatin1(kept);
    if (exponent < -4 || exponent >= significant) {
        text += digitText.front();
        if (digitText.size() > 1)
            text += decimal + digitText.mid(1);
        text += QStringLiteral("E%1%2")
                    .arg(QChar(exponent < 0 ? u'-' : u'+'))
                    .arg(std::abs(exponent), 2, 10, QChar(u'0'));
    } else if (exponent < 0) {
        text += u'0' + QString(decimal) + QString(-exponent - 1, u'0') + digitText;
    } else if (digitText.size() <= exponent + 1) {
        text += digitText + QString(exponent + 1 - digitText.size(), u'0');
    } else {
        text += digitText.left(exponent + 1) + decimal + digitText.mid(exponent + 1);
    }
    return text;
}

// A conversion's result as the user sees it: fifteen digits, or seventeen when
// fifteen would round past the largest double and so no longer read as a number.
inline QString referenceResultText(double value, QChar decimal)
{
    const QString text = referenceText(value, 15, decimal);
    return referenceRead(text, decimal) ? text : referenceText(value, 17, decimal);
}

// The rate that a stored "Kurs" of `stored` comes back as: the single-precision
// number's seven digits, or "25" for a text that is no number in that range.
// A text with the other decimal sign is read as well when that sign is its only
// point or comma and does not stand where a group separator could: after one to
// three digits and before exactly three.
inline QString referenceRestoredRate(const QString& stored, QChar decimal)
{
    std::optional<double> value = referenceRead(stored, decimal);
    const QString text = stored.trimmed();
    const qsizetype points = text.count(u'.');
    const qsizetype commas = text.count(u',');
    if (!value && points + commas == 1 && !text.contains(decimal)) {
        const qsizetype at = text.indexOf(points == 1 ? u'.' : u',');
        const QString before = text.left(at).remove(QRegularExpression(QStringLiteral("^[-+]")));
        const QString after = text.mid(at + 1);
        const QRegularExpression groupDigits(QStringLiteral("^[0-9]{1,3}$"));
        if (!(groupDigits.match(before).hasMatch() && after.size() == 3 && groupDigits.match(after).hasMatch()))
            value = referenceRead(text.left(at) + decimal + after, decimal);
    }
    if (!value || std::abs(*value) > double(std::numeric_limits<float>::max()))
        return QStringLiteral("25");
    return referenceText(double(float(*value)), 7, decimal);
}

} // namespace miv::test
