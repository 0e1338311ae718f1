#pragma once

#include <QString>
#include <functional>

class QApplication;
class QTextStream;

namespace miv {

class Form1;
class Platform;
class QtPlatform;

// Names, fonts and translations that the whole program shares; call once,
// right after the application object is made.
void setUpApplication(QApplication& app);

enum class CloseOrigin {
    User, // the Exit label, the close box, the system menu, a keystroke
    Signal, // SIGTERM, SIGINT or SIGHUP
    SessionEnd, // the user logging off or the system shutting down
    DisplayLoss, // the connection to the display broken
};

// Tells the user that the settings were not saved, why, and where they live
// (`place`, as "Файл настроек: …"): one line on `errors`, and a box too when
// someone is there to read it. Returns the exit status.
int reportSettingsLoss(Platform& platform, const QString& place, const QString& reason, CloseOrigin origin,
                       QTextStream& errors);

// Runs once the window has been made and loaded, just before it shows; the
// benchmark's start-up driver hooks its probes in here.
using BeforeShow = std::function<void(Form1&)>;

// Shows the window, runs until it has unloaded, and returns the exit status.
int run(QApplication& app, QtPlatform& platform, const BeforeShow& beforeShow = {});

} // namespace miv
