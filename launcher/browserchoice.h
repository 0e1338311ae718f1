#pragma once

#include <QString>

namespace miv {

// The browser panel's values, read from its controls. Option1 and Option2 are
// exclusive and one of them is always selected.
struct BrowserPanel
{
    enum class Option { Option1, Option2 };

    Option selected = Option::Option1;
    int check2 = 0; // Check2's value: 0, 1 or 2 (greyed)
    QString text1;
    QString text2;
};

// The browser the homepage opens in, as the store keeps it in "Browser".
enum class BrowserChoice {
    StandardMsie = 0, // MSIE at the place its installer puts it
    MsieElsewhere = 1, // MSIE at Text1's path
    OtherBrowser = 2, // another browser at Text2's path
};

BrowserChoice browserChoice(const BrowserPanel& panel);

// The systems whose standard browser differs: only Windows has MSIE at its
// standard place. Elsewhere the desktop's default web browser is the
// standard browser, so that choice 0 means the same in a settings file that
// moves between systems.
enum class System { Windows, Other };

constexpr System thisSystem()
{
#ifdef Q_OS_WIN
    return System::Windows;
#else
    return System::Other;
#endif
}

// Whether the homepage link asks the desktop to open the page instead of
// starting the program at launchPath().
bool opensInDefaultBrowser(BrowserChoice choice, System system = thisSystem());

// A path as typed into Text1 or Text2, without the blanks round it and the
// quotes round the whole of it that a copied path brings ("Copy as path").
QString unquotedPath(const QString& typed);

// The program the homepage link starts for `choice`.
QString launchPath(BrowserChoice choice, const BrowserPanel& panel);
// The path that the store keeps beside `choice` in "BPath".
QString storedPath(BrowserChoice choice, const BrowserPanel& panel);

// How the program that a browser path names is found. A relative path with a
// folder in it would name a file under whatever folder Miv was started from,
// where anyone could have planted one, and is refused.
enum class ProgramLookup {
    AsItIs, // an absolute path
    OnPath, // a bare name, looked up on PATH only, as a shell and Windows look one up
    Refused,
};
ProgramLookup programLookup(const QString& path, System system = thisSystem());

// The one argument the browser is started with.
QString homePageAddress(const QString& homePage);
// What the start is shown as to the user when it fails.
QString commandLine(const QString& browserPath, const QString& homePage);
QString launchFailureMessage(const QString& commandLine, const QString& homePage);

} // namespace miv
