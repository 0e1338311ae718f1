#include "signalwatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace miv {

#ifdef Q_OS_UNIX
namespace {

    // The handler may only write to a descriptor; everything else happens in the event loop.
    int signalPipe[2] = {-1, -1};

    // The interrupted code may be about to read errno. A full socket drops the
    // byte instead of blocking the handler: a close is on its way already.
    extern "C" void onSignal(int signalNumber)
    {
        const int savedErrno = errno;
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
        errno = savedErrno;
    }

} // namespace
#endif

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(signalPipe[1], &byte, 1) == 1)
            emit caught(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        if (::sigaction(signalNumber, &action, nullptr) == 0)
            m_signalNumbers.append(signalNumber);
    }
#else
    Q_UNUSED(signalNumbers)
#endif
}

SignalWatcher::~SignalWatcher()
{
#ifdef Q_OS_UNIX
    for (const int signalNumber : std::as_const(m_signalNumbers))
        std::signal(signalNumber, SIG_DFL);
#endif
}

} // namespace miv
