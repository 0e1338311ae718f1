#include "app/shell.h"
#include "platform/qtplatform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    miv::setUpApplication(app);
    miv::QtPlatform platform;
    return miv::run(app, platform);
}
