#pragma once

#include <QString>
#include <memory>

namespace miv {

// The desktop's event sound for a finished operation, from the freedesktop
// sound theme through libcanberra, the library the desktops play their event
// sounds with. The library is opened at the first play, so that a start-up
// pays nothing for it, and its context is kept for the plays after that.
class EventSound final
{
public:
    // `library` is the name libcanberra is looked for under, with major version 0.
    explicit EventSound(QString library = QStringLiteral("canberra"));
    ~EventSound();
    Q_DISABLE_COPY_MOVE(EventSound)

    // Starts the sound and returns at once; false when it could not be started,
    // so that the caller beeps some other way.
    bool play();

private:
    struct Canberra;

    bool open();
    void close();

    QString m_library;
    std::unique_ptr<Canberra> m_canberra;
    bool m_libraryMissing = false;
};

} // namespace miv
