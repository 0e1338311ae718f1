#include "checkvalue.h"
#include "conversionrules.h"
#include "failure.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "platform.h"

#include <QCheckBox>

namespace miv {

void Form1::Label4_Click() { convert(dollarsToRubles, txtS, txtR); }

void Form1::Label5_Click() { convert(rublesToDollars, txtR, txtS); }

// The whole result is made before `to` is written, so a failure never leaves half a result.
void Form1::convert(ConversionRule rule, const LimitedLineEdit* from, LimitedLineEdit* to)
{
    try {
        to->setText(rule(from->text(), txtK->text(), m_platform.locale()));
        if (checkValue(Check1) == 1)
            m_platform.SoundBeep();
    } catch (const Failure&) {
        m_module.ShowInputError();
    }
}

void Module1::ShowInputError()
{
    m_platform.ShowMessageBox(inputErrorMessage(), MessageStyle::Exclamation, inputErrorTitle());
    m_form.txtS->setText(inputResetText());
    m_form.txtR->setText(inputResetText());
    m_form.txtK->setText(inputResetText());
}

} // namespace miv
