#include "browserchoice.h"
#include "checkvalue.h"
#include "form1.h"
#include "limitedlineedit.h"

#include <QCheckBox>
#include <QRadioButton>

// The panel's rules keep it in one of three states: Check2 is enabled exactly
// when Option1 is selected, Text1 when Option1 is selected and Check2 checked,
// Text2 when Option2 is selected. They only enable and disable; they never
// change a value or a path.

namespace miv {

void Form1::Option1_Click()
{
    Check2->setEnabled(true);
    // Enabled, then set by Check2's value: the two steps are the designed order
    // of effects and are kept on purpose, though the second undoes the first
    // when Check2 is unchecked.
    Text1->setEnabled(true);
    Text1->setEnabled(checkValue(Check2) == 1);
    Text2->setEnabled(false);
}

void Form1::Option2_Click()
{
    Text2->setEnabled(true);
    Check2->setEnabled(false);
    Text1->setEnabled(false);
}

void Form1::Check2_Click()
{
    // Asking for Option1 as well is a safety choice: the user can change Check2
    // only under Option1, but the program can set it at any time, and Text1 is
    // never enabled under Option2. Option1_Click applies the value later.
    Text1->setEnabled(checkValue(Check2) == 1 && Option1->isChecked());
}

BrowserPanel browserPanel(const Form1& form)
{
    // The options are exclusive and Form1 selects Option1 at start, so one is always selected.
    const BrowserPanel::Option selected
        = form.Option2->isChecked() ? BrowserPanel::Option::Option2 : BrowserPanel::Option::Option1;
    return {selected, checkValue(form.Check2), form.Text1->text(), form.Text2->text()};
}

} // namespace miv
