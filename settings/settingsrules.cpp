/*
 * Converts stored texts to control values and control states back to texts, using the caller's
 * locale both ways; it touches neither store nor controls itself.
 */
#include "settingsrules.h"

#include "failure.h"
#include "numbertext.h"

namespace miv {

QString rateFromStore(const QString& stored, const QLocale& locale)
{
    return NumberToText(TextToNumber<float>(stored, locale), locale);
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
