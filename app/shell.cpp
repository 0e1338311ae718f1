#include "app/shell.h"

#include "app/form1.h"
#include "app/signalwatcher.h"
#include "platform/qtplatform.h"

#include <QApplication>
#include <QFont>
#include <QTextStream>

#include <csignal>
#include <memory>

namespace miv {

void setUpApplication(QApplication& app)
{
    Q_UNUSED(app)
    QApplication::setApplicationName(QStringLiteral("Miv"));
    QApplication::setOrganizationName(QStringLiteral("Miv"));
    // The faces the window was drawn with, or the nearest ones with Cyrillic letters.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("OCR A Extended"), {QStringLiteral("OCRA"), QStringLiteral("OCR A")});
}

int reportSettingsLoss(Platform& platform, const QString& location, const QString& reason, CloseOrigin origin,
                       QTextStream& errors)
{
    errors << "miv: settings not saved to " << location << ": " << reason << Qt::endl;
    if (origin == CloseOrigin::User) {
        platform.ShowMessageBox(QStringLiteral("Не удалось сохранить настройки.") + u'\r'
                                    + QStringLiteral("Файл настроек: ") + location,
                                MessageStyle::Stop, std::nullopt);
    }
    return 1;
}

int run(QApplication& app, QtPlatform& platform)
{
    auto form = std::make_unique<Form1>(platform);
    CloseOrigin origin = CloseOrigin::User;

    SignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &SignalWatcher::caught, form.get(), [&] {
        origin = CloseOrigin::Signal;
        form->close();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(), [&] {
        origin = CloseOrigin::SessionEnd;
        form->close();
    });

    form->show();
    const int status = app.exec();
    if (!form->isUnloaded())
        form->close();

    const std::optional<QString> failure = form->unloadFailure();
    form.reset(); // the window is gone before anything is reported
    if (failure) {
        QTextStream errors(stderr);
        return reportSettingsLoss(platform, platform.settingsLocation(settingsApplication), *failure, origin, errors);
    }
    return status;
}

} // namespace miv
