#include "controls.h"
#include "failure.h"
#include "form1.h"
#include "platform.h"

#include <QCheckBox>
#include <cmath>

namespace miv {
namespace {

    double finite(double result)
    {
        if (!std::isfinite(result))
            throw Failure(QStringLiteral("the result is outside the double range"));
        return result;
    }

} // namespace

// Dollars to rubles. Both texts are read and the product made before txtR is
// written, so a failure never leaves half a result.
void Form1::Label4_Click()
{
    try {
        const QString dollarsText = txtS->text();
        const QString rateText = txtK->text();
        const double rate = m_platform.TextToNumber<double>(rateText);
        const double dollars = m_platform.TextToNumber<double>(dollarsText);
        const double rubles = finite(dollars * rate);
        txtR->setText(m_platform.NumberToText(rubles));
        if (checkValue(Check1) == 1)
            m_platform.SoundBeep();
    } catch (const Failure&) {
        m_module.ShowInputError();
    }
}

// Rubles to dollars.
void Form1::Label5_Click()
{
    try {
        const QString rateText = txtK->text();
        const QString rublesText = txtR->text();
        const double rubles = m_platform.TextToNumber<double>(rublesText);
        const double rate = m_platform.TextToNumber<double>(rateText);
        if (rate == 0.0)
            throw Failure(QStringLiteral("division by zero"));
        const double dollars = finite(rubles / rate);
        txtS->setText(m_platform.NumberToText(dollars));
        if (checkValue(Check1) == 1)
            m_platform.SoundBeep();
    } catch (const Failure&) {
        m_module.ShowInputError();
    }
}

void Module1::ShowInputError()
{
    const QString message
        = QStringLiteral("Возможно в одном или нескольких полях не введены цифры или введены НЕ цифры.") + u'\r'
        + QStringLiteral("Повторите ввод.");
    m_platform.ShowMessageBox(message, MessageStyle::Exclamation, QStringLiteral("Ошибка"));
    m_form.txtS->setText(QStringLiteral("000"));
    m_form.txtR->setText(QStringLiteral("000"));
    m_form.txtK->setText(QStringLiteral("000"));
}

} // namespace miv
