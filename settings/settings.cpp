#include "checkvalue.h"
#include "failure.h"
#include "form1.h"
#include "limitedlineedit.h"
#include "platform.h"
#include "settingsrules.h"

#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>

// The four settings move between the store and the controls only here: the
// loaders while the window loads, SaveSettings when it unloads. A loader that
// meets an unusable value stops where it is and leaves the rest as it was.

namespace miv {

void Module1::LoadRateSetting()
{
    try {
        const QString stored = m_platform.ReadSetting(settingsApplication, settingsSection, settingKeys::kurs);
        m_form.txtK->setText(rateFromStore(stored, m_platform.locale()));
    } catch (const Failure&) {
    }
}

void Module1::LoadBeepSetting()
{
    try {
        const QString stored = m_platform.ReadSetting(settingsApplication, settingsSection, settingKeys::beep);
        setCheckValue(m_form.Check1, beepFromStore(stored, m_platform.locale()));
    } catch (const Failure&) {
    }
}

// Selecting an option and setting Check2 run the panel's own rules, as a
// user's click would; Text1 is enabled by Check2's rule, not here.
void Module1::LoadBrowserSettings()
{
    try {
        const QString choiceText = m_platform.ReadSetting(settingsApplication, settingsSection, settingKeys::browser);
        const QString path = m_platform.ReadSetting(settingsApplication, settingsSection, settingKeys::bpath);
        const std::optional<BrowserChoice> choice = browserChoiceFromStore(choiceText, m_platform.locale());
        if (choice == BrowserChoice::StandardMsie) {
            m_form.Option1->setChecked(true);
            m_form.Check2->setEnabled(true);
            setCheckValue(m_form.Check2, 0);
            m_form.Text2->setEnabled(false);
        }
        if (choice == BrowserChoice::MsieElsewhere) {
            m_form.Option1->setChecked(true);
            m_form.Check2->setEnabled(true);
            setCheckValue(m_form.Check2, 1);
            m_form.Text1->setText(path);
            m_form.Text2->setEnabled(false);
        }
        if (choice == BrowserChoice::OtherBrowser) {
            m_form.Option2->setChecked(true);
            m_form.Check2->setEnabled(false);
            m_form.Text2->setText(path);
            m_form.Text2->setEnabled(true);
            m_form.Text1->setEnabled(false);
        }
    } catch (const Failure&) {
    }
}

SettingValues Module1::currentSettings() const
{
    return settingsWrites(checkValue(m_form.Check1), m_form.txtK->text(), browserPanel(m_form), m_platform.locale());
}

void Module1::RememberLoadedSettings() { m_loaded = currentSettings(); }

// No trap of its own: a failing write reaches the caller, and nothing of this
// save is stored. Only what the user changed in this window is written, into
// the store as it is now: another window's changes, and a stored value that
// this one could not read, stay. A store that cannot be used fails even so,
// so that the user is told.
void Module1::SaveSettings()
{
    const SettingValues now = currentSettings();
    const auto isBrowser = [](const QString& key) { return key == settingKeys::browser || key == settingKeys::bpath; };
    // A path means something only with its choice: the two are stored together.
    const bool browserChanged = std::any_of(now.cbegin(), now.cend(), [&](const auto& value) {
        return isBrowser(value.first) && !m_loaded.contains(value);
    });
    SettingValues changed;
    for (const auto& value : now) {
        if (!m_loaded.contains(value) || (browserChanged && isBrowser(value.first)))
            changed.append(value);
    }
    m_platform.WriteSetting(settingsApplication, settingsSection, changed);
}

} // namespace miv
