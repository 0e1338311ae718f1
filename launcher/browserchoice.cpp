/*
 * Works out from the browser panel's values which browser the homepage link uses, which path is
 * started or stored, and what the user reads on failure. The choice from browserChoice() drives
 * the path functions, while programLookup() judges a path by its spelling alone and never looks at
 * the disk. Nothing here keeps state.
 */
#include "browserchoice.h"

namespace miv {

BrowserChoice browserChoice(const BrowserPanel& panel)
{
    if (panel.selected == BrowserPanel::Option::Option2)
        return BrowserChoice::OtherBrowser;
    // A greyed Check2 (2) counts as unchecked, and Check2 is ignored altogether while Option2 is
    // selected.
    return panel.check2 == 1 ? BrowserChoice::MsieElsewhere : BrowserChoice::StandardMsie;
}

bool opensInDefaultBrowser(BrowserChoice choice, System system)
{
    return choice == BrowserChoice::StandardMsie && system != System::Windows;
}

QString unquotedPath(const QString& typed)
{
    // Trimmed first, so that blanks outside the quotes cannot hide the pair from the test below.
    QString path = typed.trimmed();
    // Only a pair round the whole path: a quote inside is the file name's own.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"' && path.count(u'"') == 2)
        return path.mid(1, path.size() - 2).trimmed();
    return path;
}

QString launchPath(BrowserChoice choice, const BrowserPanel& panel)
{
    switch (choice) {
    case BrowserChoice::StandardMsie:
        // Lower case, unlike the stored path; Windows paths ignore case.
        return QStringLiteral("c:\\program files\\internet explorer\\iexplore.exe");
    case BrowserChoice::MsieElsewhere:
        return unquotedPath(panel.text1);
    case BrowserChoice::OtherBrowser:
        return unquotedPath(panel.text2);
    }
    // Each enumerator has returned by now; a choice cast from a number outside 0 to 2 would be
    // undefined behaviour here.
    Q_UNREACHABLE();
    return {};
}

QString storedPath(BrowserChoice choice, const BrowserPanel& panel)
{
    if (choice == BrowserChoice::StandardMsie)
        return QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe");
    return launchPath(choice, panel);
}

ProgramLookup programLookup(const QString& path, System system)
{
    if (system == System::Windows) {
        const QString slashed = QString(path).replace(u'\\', u'/');
        // The size test guards the indexing. C:\a.exe passes with its letter, colon and slash;
        // C:a.exe does not, and its colon gets it refused below.
        const bool drive = slashed.size() >= 3 && slashed[0].isLetter() && slashed[1] == u':' && slashed[2] == u'/';
        if (drive || slashed.startsWith(QStringLiteral("//")))
            return ProgramLookup::AsItIs;
        // A path from the current drive's root (\name) or a drive's current folder (C:name) is relative too.
        return slashed.contains(u'/') || slashed.contains(u':') ? ProgramLookup::Refused : ProgramLookup::OnPath;
    }
    if (path.startsWith(u'/'))
        return ProgramLookup::AsItIs;
    // A backslash is an ordinary character here, so a\b counts as a bare name, as does an empty
    // path.
    return path.contains(u'/') ? ProgramLookup::Refused : ProgramLookup::OnPath;
}

// The scheme is put in front unconditionally, so homePage must come without one.
QString homePageAddress(const QString& homePage) { return QStringLiteral("http://") + homePage; }

QString commandLine(const QString& browserPath, const QString& homePage)
{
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
