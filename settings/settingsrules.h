#pragma once

#include "browserchoice.h"
#include "settingnames.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace miv {

// What the loaders make of a stored text. Each throws Failure for a value the
// window cannot take; the loader then leaves its controls as they are.

// The rate txtK shows for a stored "Kurs": kept to single precision, in its general form.
// A rate kept with the other decimal separator is read where it means one number alone.
QString rateFromStore(const QString& stored, const QLocale& locale);
// Check1's value for a stored "Beep": 0, 1 or 2 (greyed).
int beepFromStore(const QString& stored, const QLocale& locale);
// The choice a stored "Browser" names; none for a number that is no choice.
std::optional<BrowserChoice> browserChoiceFromStore(const QString& stored, const QLocale& locale);

// What a save writes, keys and values in this order: Beep unless Check1 is
// greyed, then Kurs as txtK shows it, then Browser and BPath.
SettingValues settingsWrites(int check1, const QString& rateText, const BrowserPanel& panel, const QLocale& locale);

} // namespace miv
