#include "controls.h"
#include "failure.h"
#include "form1.h"
#include "platform.h"

#include <QCheckBox>
#include <QRadioButton>

// The four settings move between the store and the controls only here: the
// loaders while the window loads, SaveSettings when it unloads. A loader that
// meets an unusable value stops where it is and leaves the rest as it was.

namespace miv {
namespace {

    const QString kurs = QStringLiteral("Kurs");
    const QString beep = QStringLiteral("Beep");
    const QString browser = QStringLiteral("Browser");
    const QString bpath = QStringLiteral("BPath");

    const QString standardMsiePath = QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");

} // namespace

void Module1::LoadRateSetting()
{
    try {
        const float rate
            = m_platform.TextToNumber<float>(m_platform.ReadSetting(settingsApplication, settingsSection, kurs));
        m_form.txtK->setText(m_platform.NumberToText(rate));
    } catch (const Failure&) {
    }
}

void Module1::LoadBeepSetting()
{
    try {
        const qint16 value
            = m_platform.TextToNumber<qint16>(m_platform.ReadSetting(settingsApplication, settingsSection, beep));
        setCheckValue(m_form.Check1, value);
    } catch (const Failure&) {
    }
}

// Selecting an option and setting Check2 run the panel's own rules, as a
// user's click would; Text1 is enabled by Check2's rule, not here.
void Module1::LoadBrowserSettings()
{
    try {
        const QString choiceText = m_platform.ReadSetting(settingsApplication, settingsSection, browser);
        const QString path = m_platform.ReadSetting(settingsApplication, settingsSection, bpath);
        const double choice = m_platform.TextToNumber<double>(choiceText);
        if (choice == 0) {
            m_form.Option1->setChecked(true);
            m_form.Check2->setEnabled(true);
            setCheckValue(m_form.Check2, 0);
            m_form.Text2->setEnabled(false);
        }
        if (choice == 1) {
            m_form.Option1->setChecked(true);
            m_form.Check2->setEnabled(true);
            setCheckValue(m_form.Check2, 1);
            m_form.Text1->setText(path);
            m_form.Text2->setEnabled(false);
        }
        if (choice == 2) {
            m_form.Option2->setChecked(true);
            m_form.Check2->setEnabled(false);
            m_form.Text2->setText(path);
            m_form.Text2->setEnabled(true);
            m_form.Text1->setEnabled(false);
        }
    } catch (const Failure&) {
    }
}

// No trap of its own: a failing write ends the save there and reaches the caller.
void Module1::SaveSettings()
{
    const auto write = [this](const QString& key, const QString& value) {
        m_platform.WriteSetting(settingsApplication, settingsSection, key, value);
    };
    switch (checkValue(m_form.Check1)) {
    case 0:
        write(beep, m_platform.NumberToText(qint16(0)));
        break;
    case 1:
        write(beep, m_platform.NumberToText(qint16(1)));
        break;
    default:
        break; // greyed: what is stored stays
    }
    write(kurs, m_form.txtK->text());
    if (m_form.Option1->isChecked()) {
        if (checkValue(m_form.Check2) == 1) {
            write(browser, m_platform.NumberToText(qint16(1)));
            write(bpath, m_form.Text1->text());
        } else {
            write(browser, m_platform.NumberToText(qint16(0)));
            write(bpath, standardMsiePath);
        }
    }
    if (m_form.Option2->isChecked()) {
        write(browser, m_platform.NumberToText(qint16(2)));
        write(bpath, m_form.Text2->text());
    }
}

} // namespace miv
