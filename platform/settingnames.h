#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace miv {

// Keys of one section, each once, with the text to store under it, in order.
using SettingValues = QList<std::pair<QString, QString>>;

// Where Miv keeps its settings: the application's store, its section, and the four keys in it.
inline const QString settingsApplication = QStringLiteral("Miv");
inline const QString settingsSection = QStringLiteral("Startup");
namespace settingKeys {
    inline const QString kurs = QStringLiteral("Kurs");
    inline const QString beep = QStringLiteral("Beep");
    inline const QString browser = QStringLiteral("Browser");
    inline const QString bpath = QStringLiteral("BPath");
} // namespace settingKeys

} // namespace miv
