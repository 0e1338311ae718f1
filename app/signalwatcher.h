#pragma once

#include <QList>
#include <QObject>
#include <initializer_list>

class QSocketNotifier;

namespace miv {

// Turns the Unix termination signals into a Qt signal delivered by the event
// loop, so that a logout or `kill` closes the window the ordinary way and the
// settings are saved. Does nothing where there are no such signals.
class SignalWatcher final : public QObject
{
    Q_OBJECT

public:
    SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalWatcher() override;
    Q_DISABLE_COPY_MOVE(SignalWatcher)

signals:
    void caught(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signalNumbers; // given back to their default action when the watcher goes
};

} // namespace miv
