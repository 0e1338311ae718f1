// libFuzzer target: the rules that load and save the settings, fed any four stored values.
//
// The input is split at its first three line feeds into "Kurs", "Beep",
// "Browser" and "BPath" (the last keeps any further line feeds); a value that
// the input does not reach is missing from the store, which reads as an empty
// text. The values are loaded in the locale the run was started with into the
// window's values as the loaders set them, over those of a first start.
// Whatever the store holds: only Failure is thrown, the rate is "25" or a
// number's general form that reads back to itself, the beep is 0, 1 or 2, the
// panel names the browser the store names, with the stored path (its quotes and
// blanks round it not part of what starts), and a save
// followed by a fresh load gives the same values again.

#include "failure.h"
#include "fuzzfailure.h"
#include "numbertext.h"
#include "settingsrules.h"

#include <QLocale>
#include <QMap>
#include <cstdint>

using namespace miv;

namespace {

const char* const target = "fuzz_loaders";

using Store = QMap<QString, QString>; // key to value; a missing key reads as an empty text

// The window's values that the settings hold.
struct Loaded
{
    QString rate = QStringLiteral("25");
    int beep = 1;
    BrowserPanel panel{BrowserPanel::Option::Option1, 0,
                       QStringLiteral("C:\\Program Files\\Internet Explorer\\iexplore.exe"),
                       QStringLiteral("C:\\Program Files\\Netscape\\netscape.exe")};
};

struct Check
{
    const QByteArray& input;

    void operator()(bool condition, const QString& what) const
    {
        if (!condition)
            fuzz::fail(target, what, input);
    }
};

QString describe(const Loaded& loaded)
{
    return QStringLiteral("rate \"%1\", beep %2, option %3, Check2 %4, Text1 \"%5\", Text2 \"%6\"")
        .arg(loaded.rate)
        .arg(loaded.beep)
        .arg(loaded.panel.selected == BrowserPanel::Option::Option1 ? 1 : 2)
        .arg(loaded.panel.check2)
        .arg(loaded.panel.text1, loaded.panel.text2);
}

// What NumberToText writes for the single that the text reads as.
bool isGeneralForm(const QString& text, const QLocale& locale)
{
    try {
        return NumberToText(TextToNumber<float>(text, locale), locale) == text;
    } catch (const Failure&) {
        return false;
    }
}

// As the three loaders do: a value that fails leaves what was there.
Loaded load(const Store& store, const QLocale& locale, const Check& check)
{
    Loaded loaded;
    try {
        loaded.rate = rateFromStore(store.value(QStringLiteral("Kurs")), locale);
        check(isGeneralForm(loaded.rate, locale),
              QStringLiteral("the rate \"%1\" is not a number's general form").arg(loaded.rate));
    } catch (const Failure&) {
    }
    try {
        loaded.beep = beepFromStore(store.value(QStringLiteral("Beep")), locale);
        check(loaded.beep >= 0 && loaded.beep <= 2, QStringLiteral("beep %1").arg(loaded.beep));
    } catch (const Failure&) {
    }
    try {
        const std::optional<BrowserChoice> choice
            = browserChoiceFromStore(store.value(QStringLiteral("Browser")), locale);
        const QString path = store.value(QStringLiteral("BPath"));
        if (choice == BrowserChoice::StandardMsie) {
            loaded.panel.selected = BrowserPanel::Option::Option1;
            loaded.panel.check2 = 0;
        } else if (choice == BrowserChoice::MsieElsewhere) {
            loaded.panel.selected = BrowserPanel::Option::Option1;
            loaded.panel.check2 = 1;
            loaded.panel.text1 = path;
        } else if (choice == BrowserChoice::OtherBrowser) {
            loaded.panel.selected = BrowserPanel::Option::Option2;
            loaded.panel.text2 = path;
        } else if (choice) {
            check(false, QStringLiteral("an unknown browser choice %1").arg(int(*choice)));
        }
        if (choice) {
            check(browserChoice(loaded.panel) == *choice, QStringLiteral("the panel names another browser"));
            if (*choice != BrowserChoice::StandardMsie)
                check(launchPath(*choice, loaded.panel) == unquotedPath(path),
                      QStringLiteral("the browser starts from \"%1\"").arg(launchPath(*choice, loaded.panel)));
        }
    } catch (const Failure&) {
    }
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const Check check{input};
    const QLocale locale = QLocale::system();
    Store store;
    qsizetype from = 0;
    for (const char* key : {"Kurs", "Beep", "Browser", "BPath"}) {
        if (from > input.size())
            break;
        const bool last = qstrcmp(key, "BPath") == 0;
        qsizetype end = last ? -1 : input.indexOf('\n', from);
        if (end < 0)
            end = input.size();
        store.insert(QLatin1StringView(key), QString::fromUtf8(input.mid(from, end - from)));
        from = end + 1;
    }

    const Loaded loaded = load(store, locale, check);
    QStringList keys;
    for (const auto& [key, value] : settingsWrites(loaded.beep, loaded.rate, loaded.panel, locale)) {
        keys << key;
        store.insert(key, value);
    }
    const QStringList expectedKeys = loaded.beep == 2
        ? QStringList{QStringLiteral("Kurs"), QStringLiteral("Browser"), QStringLiteral("BPath")}
        : QStringList{QStringLiteral("Beep"), QStringLiteral("Kurs"), QStringLiteral("Browser"),
                      QStringLiteral("BPath")};
    check(keys == expectedKeys, QStringLiteral("saved %1").arg(keys.join(u',')));

    // A fresh start loads over a first start's values; the paths of the browsers not chosen are not saved.
    const Loaded again = load(store, locale, check);
    const BrowserChoice choice = browserChoice(loaded.panel);
    const bool same = again.rate == loaded.rate && again.beep == loaded.beep && browserChoice(again.panel) == choice
        && launchPath(choice, again.panel) == launchPath(choice, loaded.panel);
    check(same, QStringLiteral("saved %1, restored %2").arg(describe(loaded), describe(again)));
    return 0;
}
