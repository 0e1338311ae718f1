/*
 * Turns the panel's values into a BrowserChoice, and that choice into the path to start, the path
 * to store and the texts shown to the user. The functions keep no state: Module1::OpenHomePage
 * calls browserChoice first and passes its result on.
 */
#include "browserchoice.h"

namespace miv {

BrowserChoice browserChoice(const BrowserPanel& panel)
{
    if (panel.selected == BrowserPanel::Option::Option2)
        return BrowserChoice::OtherBrowser;
    // Check2 counts only under Option1, and a greyed box (2) is treated like an unchecked one.
    return panel.check2 == 1 ? BrowserChoice::MsieElsewhere : BrowserChoice::StandardMsie;
}

bool opensInDefaultBrowser(BrowserChoice choice, System system)
{
    return choice == BrowserChoice::StandardMsie && system != System::Windows;
}

QString launchPath(BrowserChoice choice, const BrowserPanel& panel)
{
    switch (choice) {
    case BrowserChoice::StandardMsie:
        // Lower case, unlike the stored path; Windows paths ignore case.
        return QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
    case BrowserChoice::MsieElsewhere:
        return panel.text1;
    case BrowserChoice::OtherBrowser:
        return panel.text2;
    }
    // A choice made from a stored number must be range-checked before it gets here, since any
    // other value is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

QString storedPath(BrowserChoice choice, const BrowserPanel& panel)
{
    if (choice == BrowserChoice::StandardMsie)
        return QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");
    return launchPath(choice, panel);
}

QString homePageAddress(const QString& homePage) { return QStringLiteral("http://") + homePage; }

QString commandLine(const QString& browserPath, const QString& homePage)
{
    // For display only: a path with spaces is not quoted, so this text cannot be split back into
    // program and argument.
    return browserPath + u' ' + homePageAddress(homePage);
}

QString launchFailureMessage(const QString& commandLine, const QString& homePage)
{
    return QStringLiteral("Ошибка!") + u'\r' + QStringLiteral("Возникла ошибка при выполнении следующей команды: ")
        + commandLine + u'\r' + QStringLiteral("Возможно неверно указан путь к EXE-файлу вашего броузера.") + u'\r'
        + QStringLiteral("Проверьте установки на вкладке Опции или самомтоятельно наберите ") + homePage
        + QStringLiteral(" в адресной строке обозревателя.");
}

} // namespace miv
