#include "browserpanelstate.h"

#include "controls.h"
#include "form1.h"

#include <QRadioButton>

namespace miv {

BrowserPanel browserPanel(const Form1& form)
{
    // The options are exclusive and Form1 selects Option1 at start, so one is always selected.
    const BrowserPanel::Option selected
        = form.Option2->isChecked() ? BrowserPanel::Option::Option2 : BrowserPanel::Option::Option1;
    return {selected, checkValue(form.Check2), form.Text1->text(), form.Text2->text()};
}

} // namespace miv
