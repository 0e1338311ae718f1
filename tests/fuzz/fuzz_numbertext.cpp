// libFuzzer target: reading and writing number texts.
//
// The input is read as a text to every number type in a comma and a point
// locale, and its first bytes are also taken as the bit patterns of a double,
// a single and a 16-bit integer that are written as text. Whatever the input:
// nothing crashes, only Failure is ever thrown, no value that is not finite is
// read or written, and every text that NumberToText writes reads back to a
// value that writes the same text again.

#include "failure.h"
#include "numbertext.h"

#include <QLocale>
#include <QString>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

using namespace miv;

namespace {

[[noreturn]] void fail(const char* what, const QString& text, const QLocale& locale)
{
    std::fprintf(stderr, "fuzz_numbertext: %s\n  locale %s, text \"%s\"\n", what, qPrintable(locale.name()),
                 text.toUtf8().constData());
    std::abort();
}

#define CHECK(condition, text, locale)                                                                                 \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fail(#condition, text, locale);                                                                            \
    } while (false)

template <NumberType T> std::optional<T> read(const QString& text, const QLocale& locale)
{
    try {
        return TextToNumber<T>(text, locale);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

template <NumberType T> bool finite(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(value);
    else
        return true;
}

// What NumberToText writes, TextToNumber reads, and writing that again gives the same text.
template <NumberType T> void checkWritten(T value, const QLocale& locale)
{
    QString text;
    try {
        text = NumberToText(value, locale);
    } catch (const Failure&) {
        CHECK(!finite(value), QStringLiteral("(a finite value was refused)"), locale);
        return;
    }
    CHECK(finite(value), text, locale);
    CHECK(!text.isEmpty(), text, locale);
    CHECK(!text.startsWith(u' ') && !text.endsWith(u' '), text, locale);
    CHECK(!text.contains(locale.groupSeparator()), text, locale);
    const std::optional<T> back = read<T>(text, locale);
    CHECK(back.has_value(), text, locale);
    CHECK(finite(*back), text, locale);
    CHECK(NumberToText(*back, locale) == text, text, locale);
}

void checkText(const QString& text, const QLocale& locale)
{
    const std::optional<double> asDouble = read<double>(text, locale);
    const std::optional<float> asSingle = read<float>(text, locale);
    const std::optional<qint16> asInt16 = read<qint16>(text, locale);

    if (asDouble) {
        CHECK(std::isfinite(*asDouble), text, locale);
        CHECK(!std::signbit(*asDouble) || *asDouble < 0, text, locale);
        checkWritten(*asDouble, locale);
    }
    if (asSingle) {
        CHECK(std::isfinite(*asSingle), text, locale);
        // A text is a number or not whatever it is read into; only the range differs.
        CHECK(asDouble.has_value(), text, locale);
        checkWritten(*asSingle, locale);
    }
    if (asInt16) {
        CHECK(asDouble.has_value(), text, locale);
        CHECK(std::abs(double(*asInt16) - *asDouble) <= 0.5, text, locale);
        checkWritten(*asInt16, locale);
    }
    // Within the narrower range, the narrower type must accept what the double accepts.
    if (asDouble && std::abs(*asDouble) <= std::numeric_limits<float>::max())
        CHECK(asSingle.has_value(), text, locale);
    if (asDouble && *asDouble > -32768.5 && *asDouble < 32767.5)
        CHECK(asInt16.has_value(), text, locale);
}

template <typename T> T bitsOf(const uint8_t* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

const QLocale* comma = nullptr;
const QLocale* point = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The C library's number functions must not matter: take the one the run was started with.
    std::setlocale(LC_ALL, "");
    comma = new QLocale(QLocale::Russian, QLocale::Russia);
    point = new QLocale(QLocale::English, QLocale::UnitedStates);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QLocale* locale : {comma, point}) {
        checkText(text, *locale);
        if (size >= sizeof(double))
            checkWritten(bitsOf<double>(data), *locale);
        if (size >= sizeof(float))
            checkWritten(bitsOf<float>(data), *locale);
        if (size >= sizeof(qint16))
            checkWritten(bitsOf<qint16>(data), *locale);
    }
    return 0;
}
