#include "browserchoice.h"
#include "buildinfo.h"
#include "clicklabel.h"
#include "colours.h"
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
    // What the user is shown if the start fails, set before each way of starting.
    QString command;
    try {
        const BrowserPanel panel = browserPanel(m_form);
        const BrowserChoice choice = browserChoice(panel);
        if (opensInDefaultBrowser(choice)) {
            // The desktop picks the program: the address is all there is to show.
            command = homePageAddress(homePage);
            m_platform.OpenInDefaultBrowser(command);
            return;
        }
        const QString browserPath = launchPath(choice, panel);
        command = commandLine(browserPath, homePage);
        if (programLookup(browserPath) == ProgramLookup::Refused)
            throw Failure(QStringLiteral("a relative path depends on the working folder: ") + browserPath);
        // The path is handed over whole, never re-split at its spaces.
        m_platform.StartProcess(browserPath, homePageAddress(homePage), WindowState::MinimizedWithFocus);
    } catch (const Failure&) {
        m_platform.ShowMessageBox(launchFailureMessage(command, homePage), MessageStyle::Stop, std::nullopt);
    }
}

} // namespace miv
