#include "displaylosswatch.h"

#include <QCoreApplication>
#include <QThread>

namespace miv {
namespace {

    // A message handler is a plain function: it finds its watch here.
    DisplayLossWatch* current = nullptr;

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> onLoss)
    : m_onLoss(std::move(onLoss))
{
    Q_ASSERT(!current);
    current = this;
    m_previous = qInstallMessageHandler(onMessage);
}

DisplayLossWatch::~DisplayLossWatch()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

// Qt's xcb platform says this, and nothing else, right before its exit(1); its
// wording has stayed the same since Qt 5. The end-to-end close test breaks a
// real X connection, so a Qt that says it otherwise fails there.
bool DisplayLossWatch::reportsDisplayLoss(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1StringView("The X11 connection broke"));
}

void DisplayLossWatch::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    DisplayLossWatch* watch = current;
    if (!watch)
        return;
    if (watch->m_previous)
        watch->m_previous(type, context, message);
    // Only on the thread the window lives on: the save reads its controls. Messages
    // that the save itself logs are handed on, and start nothing.
    if (watch->m_lost || !reportsDisplayLoss(type, message) || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    watch->m_lost = true;
    watch->m_onLoss();
}

} // namespace miv
