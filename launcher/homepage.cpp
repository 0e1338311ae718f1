#include "browserchoice.h"
#include "browserpanelstate.h"
#include "buildinfo.h"
#include "colours.h"
#include "controls.h"
#include "failure.h"
#include "form1.h"
#include "platform.h"

namespace miv {

void Form1::Label14_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setTextColour(Label14, colours::pressed);
}

void Form1::Label14_MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { setTextColour(Label14, colours::link); }

void Form1::Label14_Click() { m_module.OpenHomePage(); }

void Module1::OpenHomePage()
{
    const QString homePage = QString::fromUtf16(build::homePageAddress);
    QString browserPath;
    try {
        const BrowserPanel panel = browserPanel(m_form);
        const BrowserChoice choice = browserChoice(panel);
        // No program is named then, so a failure shows the address alone.
        if (opensInDefaultBrowser(choice)) {
            m_platform.OpenInDefaultBrowser(homePageAddress(homePage));
            return;
        }
        browserPath = launchPath(choice, panel);
        // The path is handed over whole, never re-split at its spaces; the
        // command line is what the user is shown if the start fails.
        m_platform.StartProcess(browserPath, homePageAddress(homePage), WindowState::MinimizedWithFocus);
    } catch (const Failure&) {
        m_platform.ShowMessageBox(launchFailureMessage(commandLine(browserPath, homePage), homePage),
                                  MessageStyle::Stop, std::nullopt);
    }
}

} // namespace miv
