/*
 * Sets up the Qt application before the window is made and run.
 */
#include "qtplatform.h"
#include "shell.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    miv::setUpApplication(app);
    miv::QtPlatform platform;
    return miv::run(app, platform);
}
