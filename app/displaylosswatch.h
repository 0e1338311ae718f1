#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace miv {

// Runs `onLoss` once when Qt reports that its connection to the X server has
// broken. Qt then ends the program at once with exit(1), and no window closes:
// its report, which comes just before, is the last moment anything is saved.
// One watch at a time; it hands every message on to the handler before it.
class DisplayLossWatch final
{
public:
    explicit DisplayLossWatch(std::function<void()> onLoss);
    ~DisplayLossWatch();
    Q_DISABLE_COPY_MOVE(DisplayLossWatch)

    // Whether a message that Qt logs is its word that the display is gone.
    static bool reportsDisplayLoss(QtMsgType type, const QString& message);

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::function<void()> m_onLoss;
    QtMessageHandler m_previous = nullptr;
    bool m_lost = false;
};

} // namespace miv
