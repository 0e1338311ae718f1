// Miv's start-up and shutdown as main() and miv::run() do them, with the store
// redirected to the INI file named on the command line and timed step by step:
// the application object, Form1's creation (Form_Load included), the first
// paint, then the unload (Form_Unload, that is SaveSettings) that follows it.

#include "form1.h"
#include "probe.h"
#include "qtplatform.h"
#include "shell.h"
#include "signalwatcher.h"

#include <QApplication>
#include <QTextStream>
#include <csignal>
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
    auto form = std::make_unique<miv::Form1>(platform);
    report.add("form1_ms", miv::bench::nowNs() - start);
    report.mark("window_ms");
    miv::SignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});

    miv::bench::FirstPaint firstPaint(form.get(), [&] {
        report.mark("first_paint_ms");
        start = miv::bench::nowNs();
        form->close();
        report.add("unload_ms", miv::bench::nowNs() - start);
        QApplication::quit();
    });
    form->show();
    const int status = QApplication::exec();

    const std::optional<QString> failure = form->unloadFailure();
    form.reset();
    if (failure) {
        QTextStream(stderr) << "miv_startup: settings not saved: " << *failure << '\n';
        return 1;
    }
    report.print();
    return status;
}
