#include "settingsrules.h"

#include "failure.h"
#include "numbertext.h"

#include <algorithm>

namespace miv {
namespace {

    // A rate saved under a locale with the other decimal separator ("27.5" kept by
    // a point locale, read under a comma one), when that text can mean one number
    // alone: one point or comma and no other, which cannot be a group separator
    // either ("1.000" and "2,500" may be thousands, and stay unread).
    std::optional<QString> otherSeparatorForm(const QString& stored, const QLocale& locale)
    {
        const QString decimal = locale.decimalPoint();
        const QString text = stored.trimmed();
        const qsizetype at = std::max(text.indexOf(u'.'), text.indexOf(u','));
        if (at < 0 || text.count(u'.') + text.count(u',') != 1 || text.mid(at, 1) == decimal)
            return std::nullopt;
        const auto digits = [](QStringView part) {
            return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        };
        QStringView whole = QStringView(text).left(at);
        if (!whole.isEmpty() && (whole.front() == u'-' || whole.front() == u'+'))
            whole = whole.sliced(1);
        const QStringView fraction = QStringView(text).sliced(at + 1);
        if (digits(whole) && whole.size() <= 3 && digits(fraction) && fraction.size() == 3)
            return std::nullopt;
        return text.left(at) + decimal + text.sliced(at + 1);
    }

} // namespace

QString rateFromStore(const QString& stored, const QLocale& locale)
{
    float rate = 0.0f;
    try {
        rate = TextToNumber<float>(stored, locale);
    } catch (const Failure&) {
        const std::optional<QString> other = otherSeparatorForm(stored, locale);
        if (!other)
            throw;
        rate = TextToNumber<float>(*other, locale);
    }
    return NumberToText(rate, locale);
}

int beepFromStore(const QString& stored, const QLocale& locale)
{
    const qint16 value = TextToNumber<qint16>(stored, locale);
    if (value < 0 || value > 2)
        throw Failure(QStringLiteral("not a check box value: %1").arg(value));
    return value;
}

std::optional<BrowserChoice> browserChoiceFromStore(const QString& stored, const QLocale& locale)
{
    // Kept as a double so that a fraction such as 1.5 equals no choice and gives nullopt, rather
    // than being rounded to one.
    const double choice = TextToNumber<double>(stored, locale);
    for (const BrowserChoice known :
         {BrowserChoice::StandardMsie, BrowserChoice::MsieElsewhere, BrowserChoice::OtherBrowser}) {
        if (choice == static_cast<int>(known))
            return known;
    }
    return std::nullopt;
}

SettingValues settingsWrites(int check1, const QString& rateText, const BrowserPanel& panel, const QLocale& locale)
{
    SettingValues writes;
    if (check1 == 0 || check1 == 1) // greyed: what is stored stays
        writes.append({settingKeys::beep, NumberToText(qint16(check1), locale)});
    // Not parsed here: text that is no number is stored too, and only rateFromStore meets it at
    // the next load.
    writes.append({settingKeys::kurs, rateText});
    // Worked out once for both entries below, so the path always belongs to the stored choice.
    const BrowserChoice choice = browserChoice(panel);
    writes.append({settingKeys::browser, NumberToText(qint16(choice), locale)});
    writes.append({settingKeys::bpath, storedPath(choice, panel)});
    return writes;
}

} // namespace miv
