#pragma once

#include <QString>

namespace miv {

class Form1;
class Platform;

// The procedures that more than one handler needs, or that reach into the
// window from outside it. Each works on the one window it was made for.
class Module1 final
{
public:
    Module1(Form1& form, Platform& platform)
        : m_form(form)
        , m_platform(platform)
    {
    }
    Q_DISABLE_COPY_MOVE(Module1)

    // Conversions
    void ShowInputError();

    // Settings
    void LoadRateSetting();
    void LoadBeepSetting();
    void LoadBrowserSettings();
    void SaveSettings();

    // Homepage link
    void OpenHomePage();

private:
    Form1& m_form;
    Platform& m_platform;
};

} // namespace miv
