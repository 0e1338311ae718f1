#include "buildinfo.h"
#include "colours.h"
#include "controls.h"
#include "failure.h"
#include "form1.h"
#include "platform.h"

#include <QCheckBox>
#include <QRadioButton>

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
    const QString address = QStringLiteral("http://") + homePage;
    QString browserPath;
    try {
        if (m_form.Option1->isChecked()) {
            browserPath = checkValue(m_form.Check2) == 1
                ? m_form.Text1->text()
                : QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
        }
        if (m_form.Option2->isChecked())
            browserPath = m_form.Text2->text();
        // The path is handed over whole, never re-split at its spaces; the
        // command line is what the user is shown if the start fails.
        m_platform.StartProcess(browserPath, address, WindowState::MinimizedWithFocus);
    } catch (const Failure&) {
        const QString commandLine = browserPath + u' ' + address;
        const QString message = QStringLiteral("Ошибка!") + u'\r'
            + QStringLiteral("Возникла ошибка при выполнении следующей команды: ") + commandLine + u'\r'
            + QStringLiteral("Возможно неверно указан путь к EXE-файлу вашего броузера.") + u'\r'
            + QStringLiteral("Проверьте установки на вкладке Опции или самомтоятельно наберите ") + homePage
            + QStringLiteral(" в адресной строке обозревателя.");
        m_platform.ShowMessageBox(message, MessageStyle::Stop, std::nullopt);
    }
}

} // namespace miv
