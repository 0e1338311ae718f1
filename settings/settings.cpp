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
// loaders while the window loads, SaveSettings when it unloads.

namespace miv {
namespace {

    QString stored(Platform& platform, const QString& key)
    {
        return platform.ReadSetting(settingsApplication, settingsSection, key);
    }

    // A loader that meets a value it cannot read or use stops where it is and
    // leaves the rest as it was; the next loader still runs.
    template <typename Steps> void untilFailure(Steps steps)
    {
        try {
            steps();
        } catch (const Failure&) {
        }
    }

} // namespace

void Module1::LoadRateSetting()
{
    untilFailure(
        [this] { m_form.txtK->setText(rateFromStore(stored(m_platform, settingKeys::kurs), m_platform.locale())); });
}

void Module1::LoadBeepSetting()
{
    untilFailure([this] {
        setCheckValue(m_form.Check1, beepFromStore(stored(m_platform, settingKeys::beep), m_platform.locale()));
    });
}

// The enables follow from the panel's rules alone. Selecting an option that
// was not selected runs its rule, as a user's click would; an option that was
// selected already has its rule's enables, since the rules keep the panel in
// one of their states from its initial one on. Setting Check2 runs its rule,
// which enables Text1 for the second choice.
void Module1::LoadBrowserSettings()
{
    untilFailure([this] {
        const QString choiceText = stored(m_platform, settingKeys::browser);
        const QString path = stored(m_platform, settingKeys::bpath);
        const std::optional<BrowserChoice> choice = browserChoiceFromStore(choiceText, m_platform.locale());
        if (choice == BrowserChoice::StandardMsie) {
            m_form.Option1->setChecked(true);
            setCheckValue(m_form.Check2, 0);
        }
        if (choice == BrowserChoice::MsieElsewhere) {
            m_form.Option1->setChecked(true);
            setCheckValue(m_form.Check2, 1);
            m_form.Text1->setText(path);
        }
        if (choice == BrowserChoice::OtherBrowser) {
            m_form.Option2->setChecked(true);
            m_form.Text2->setText(path);
        }
    });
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
