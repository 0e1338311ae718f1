#pragma once

// What must hold of the window whatever the user did or the store held; shared
// by the soak test and the fuzz targets. Each check returns what is wrong, or
// an empty text when all is well.

#include "checkvalue.h"
#include "failure.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "platform.h"
#include "settingsrules.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QStringList>

namespace miv::test {

// The browser panel is always in one of its three states.
inline QString panelViolation(const Form1& form)
{
    QStringList wrong;
    const bool option1 = form.Option1->isChecked();
    const bool option2 = form.Option2->isChecked();
    const int check2 = checkValue(form.Check2);
    if (option1 == option2)
        wrong << QStringLiteral("Option1 %1 and Option2 %2").arg(option1).arg(option2);
    if (check2 == 2)
        wrong << QStringLiteral("Check2 greyed");
    if (form.Check2->isEnabled() != option1)
        wrong << QStringLiteral("Check2 enabled %1 with Option1 %2").arg(form.Check2->isEnabled()).arg(option1);
    if (form.Text1->isEnabled() != (option1 && check2 == 1))
        wrong << QStringLiteral("Text1 enabled %1 with Option1 %2, Check2 %3")
                     .arg(form.Text1->isEnabled())
                     .arg(option1)
                     .arg(check2);
    if (form.Text2->isEnabled() != option2)
        wrong << QStringLiteral("Text2 enabled %1 with Option2 %2").arg(form.Text2->isEnabled()).arg(option2);
    return wrong.join(QStringLiteral("; "));
}

// The rate that a stored "Kurs" of `stored` comes back as: what the rate's
// rule makes of it, or "25", which txtK keeps when the rule refuses it.
inline QString restoredRate(const QString& stored, const Platform& platform)
{
    try {
        return rateFromStore(stored, platform.locale());
    } catch (const Failure&) {
        return QStringLiteral("25");
    }
}

// Right after loading, txtK holds "25" or a number's general form, which reads back to itself.
inline QString rateViolation(const Form1& form, const Platform& platform)
{
    const QString rate = form.txtK->text();
    if (rate == QLatin1StringView("25") || restoredRate(rate, platform) == rate)
        return {};
    return QStringLiteral("txtK holds \"%1\", which is not a number's general form").arg(rate);
}

// What a save keeps of the window: the next start must show the same.
struct SavedState
{
    QString rate;
    int beep = 0;
    int browserChoice = 0;
    QString path; // of the chosen browser; none for MSIE at its standard place

    friend bool operator==(const SavedState&, const SavedState&) = default;

    QString toString() const
    {
        return QStringLiteral("rate \"%1\", beep %2, browser %3, path \"%4\"")
            .arg(rate)
            .arg(beep)
            .arg(browserChoice)
            .arg(path);
    }
};

// What a save stores for each state of the panel, written out rather than
// worked out the way SaveSettings does: the choice, and the field whose text
// is stored as the path; MSIE at its standard place stores that place.
struct StoredChoice
{
    bool option1;
    bool option2;
    int check2;
    int choice;
    LimitedLineEdit* const Form1::*path; // null: the standard MSIE path
};

inline constexpr StoredChoice storedChoices[] = {
    {true, false, 0, 0, nullptr},
    {true, false, 1, 1, &Form1::Text1},
    {false, true, 0, 2, &Form1::Text2},
    {false, true, 1, 2, &Form1::Text2},
};

inline const QString standardMsiePath = QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");

// What a save keeps of a path field's text, written out: the text within the
// blanks round it, and within a pair of quotes round the whole of it if it has
// no other quote, then within the blanks inside those.
inline QString keptPath(const QString& text)
{
    const QString path = text.trimmed();
    const bool quoted = path.size() >= 2 && path.front() == u'"' && path.back() == u'"' && path.count(u'"') == 2;
    return quoted ? path.sliced(1, path.size() - 2).trimmed() : path;
}

// A panel in none of its states, which panelViolation reports, saves as choice -1.
inline SavedState savedState(const Form1& form)
{
    SavedState state;
    state.rate = form.txtK->text();
    state.beep = checkValue(form.Check1);
    state.browserChoice = -1;
    for (const StoredChoice& row : storedChoices) {
        if (row.option1 == form.Option1->isChecked() && row.option2 == form.Option2->isChecked()
            && row.check2 == checkValue(form.Check2)) {
            state.browserChoice = row.choice;
            if (row.path)
                state.path = keptPath((form.*row.path)->text());
        }
    }
    return state;
}

// Why the stored "Browser" and "BPath" are not what a save of `saved` stores, or nothing.
inline QString storedChoiceViolation(const SavedState& saved, const QString& browser, const QString& bpath)
{
    const QString path = saved.browserChoice == 0 ? standardMsiePath : saved.path;
    if (browser == QString::number(saved.browserChoice) && bpath == path)
        return {};
    // Never stored, as no window changed the browser: the next start shows choice 0 too.
    if (browser.isEmpty() && bpath.isEmpty() && saved.browserChoice == 0)
        return {};
    return QStringLiteral("stored Browser \"%1\", BPath \"%2\" for %3").arg(browser, bpath.left(60), saved.toString());
}

} // namespace miv::test
