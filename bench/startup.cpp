// Miv's start-up and shutdown through the program's own run(), with the store
// redirected to the INI file named on the command line and timed step by step:
// the application object, Form1's creation (Form_Load included), the first
// paint, then the unload (Form_Unload, that is SaveSettings) that follows it.

#include "form1.h"
#include "probe.h"
#include "qtplatform.h"
#include "shell.h"

#include <QApplication>
#include <QTextStream>
#include <memory>

int main(int argc, char* argv[])
{
    miv::bench::Report report;
    report.mark("main_ms");
    if (argc != 2) {
        QTextStream(stderr) << "usage: miv_startup SETTINGS.ini\n";
        return 2;
    }
    const QString settingsFile = QString::fromLocal8Bit(argv[1]);

    QApplication app(argc, argv);
    report.mark("application_ms");
    miv::setUpApplication(app);
    miv::QtPlatform platform(settingsFile);

    qint64 start = miv::bench::nowNs();
    std::unique_ptr<miv::bench::FirstPaint> firstPaint;
    const int status = miv::run(app, platform, [&](miv::Form1& form) {
        report.add("form1_ms", miv::bench::nowNs() - start);
        report.mark("window_ms");
        firstPaint = std::make_unique<miv::bench::FirstPaint>(&form, [&] {
            report.mark("first_paint_ms");
            report.countFonts();
            start = miv::bench::nowNs();
            form.close();
            report.add("unload_ms", miv::bench::nowNs() - start);
            QApplication::quit();
        });
    });
    // run() has told why the settings could not be saved, if they could not.
    if (status != 0)
        return status;
    report.print();
    return 0;
}
