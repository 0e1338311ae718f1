#include "shell.h"

#include "buildinfo.h"
#include "displaylosswatch.h"
#include "form1.h"
#include "qtplatform.h"
#include "signalwatcher.h"
#include "windowfaces.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <csignal>
#include <memory>

namespace miv {

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Miv"));
    QApplication::setOrganizationName(QStringLiteral("Miv"));
    // Wayland finds the window's name and icon through the installed desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(build::applicationId));
    // Qt's own texts (the box's buttons, the fields' context menu) speak Russian
    // like the rest of the window, whatever the locale; numbers still follow it.
    auto* qtTexts = new QTranslator(&app);
    if (qtTexts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    // The window was drawn left to right; a translation must not mirror it.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    insertFaceSubstitutions();
}

namespace {

    // A name with a line end or another control character in it still makes one line.
    QString oneLine(const QString& text)
    {
        QString line;
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                line += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                line += c;
        }
        return line;
    }

} // namespace

int reportSettingsLoss(Platform& platform, const QString& place, const QString& reason, CloseOrigin origin,
                       QTextStream& errors)
{
    errors << "miv: Не удалось сохранить настройки. " << oneLine(reason) << ' ' << oneLine(place) << Qt::endl;
    if (origin == CloseOrigin::User) {
        platform.ShowMessageBox(QStringLiteral("Не удалось сохранить настройки.") + u'\r' + oneLine(reason) + u'\r'
                                    + oneLine(place),
                                MessageStyle::Stop, std::nullopt);
    }
    return 1;
}

int run(QApplication& app, QtPlatform& platform, const BeforeShow& beforeShow)
{
    auto form = std::make_unique<Form1>(platform);
    if (beforeShow)
        beforeShow(*form);
    CloseOrigin origin = CloseOrigin::User;

    // A close from outside ends the run even while a box is open, whose
    // handler then goes on in a window that has already unloaded.
    const auto closeFromOutside = [&](CloseOrigin from) {
        origin = from;
        form->close();
        QCoreApplication::exit(0);
    };
#ifdef Q_OS_UNIX
    const std::initializer_list<int> closingSignals{SIGTERM, SIGINT, SIGHUP};
#else
    // Windows has no SIGHUP, and a logout reaches a window program as a session end.
    const std::initializer_list<int> closingSignals{};
#endif
    auto signalWatcher = std::make_unique<SignalWatcher>(closingSignals);
    QObject::connect(signalWatcher.get(), &SignalWatcher::caught, form.get(),
                     [&] { closeFromOutside(CloseOrigin::Signal); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(),
                     [&] { closeFromOutside(CloseOrigin::SessionEnd); });

    // Qt ends the program itself when the X connection breaks; the values are saved
    // first, and a failure is told where it still can be: no box can show.
    const DisplayLossWatch displayLoss([&] {
        form->unload();
        if (const std::optional<QString>& failure = form->unloadFailure()) {
            QTextStream errors(stderr);
            reportSettingsLoss(platform, platform.settingsPlace(settingsApplication), *failure,
                               CloseOrigin::DisplayLoss, errors);
        }
    });

    form->show();
    const int status = QApplication::exec();
    if (!form->isUnloaded())
        form->close();

    const std::optional<QString> failure = form->unloadFailure();
    form.reset(); // the window is gone before anything is reported
    // From here a signal ends the program at once; the settings had their chance.
    signalWatcher.reset();
    if (failure) {
        QTextStream errors(stderr);
        return reportSettingsLoss(platform, platform.settingsPlace(settingsApplication), *failure, origin, errors);
    }
    return status;
}

} // namespace miv
