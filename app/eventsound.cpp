#include "eventsound.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QLibrary>
#include <cstdint>
#include <utility>

// libcanberra's own opaque context type.
struct ca_context;

namespace miv {

namespace {

    // The few parts of libcanberra 0.30's canberra.h that are used, declared here
    // so that the library is needed only where it plays, never to build.
    using CaContextCreate = int (*)(ca_context** context);
    using CaContextDestroy = int (*)(ca_context* context);
    using CaContextOpen = int (*)(ca_context* context);
    // Both take pairs of property name and value, ended by a null pointer.
    using CaContextChangeProps = int (*)(ca_context* context, ...);
    using CaContextPlay = int (*)(ca_context* context, std::uint32_t id, ...);

    constexpr int caSuccess = 0;
    constexpr int caErrorNotFound = -9;

    constexpr char caPropEventId[] = "event.id";
    constexpr char caPropApplicationName[] = "application.name";
    constexpr char caPropApplicationId[] = "application.id";

    // "complete" is the theme's sound for a finished operation; a theme that has
    // none of its own and does not inherit freedesktop's still has its bell.
    constexpr const char* eventIds[] = {"complete", "bell"};

    template <typename Function> Function resolve(QLibrary& library, const char* symbol)
    {
        return reinterpret_cast<Function>(library.resolve(symbol));
    }

} // namespace

struct EventSound::Canberra
{
    QLibrary library;
    CaContextCreate create = nullptr;
    CaContextDestroy destroy = nullptr;
    CaContextOpen open = nullptr;
    CaContextChangeProps changeProps = nullptr;
    CaContextPlay play = nullptr;
    ca_context* context = nullptr;
};

EventSound::EventSound(QString library)
    : m_library(std::move(library))
{
}

EventSound::~EventSound() { close(); }

bool EventSound::play()
{
    if (!open())
        return false;
    for (const char* id : eventIds) {
        // Returns once the server has the stream, not when the sound has ended.
        const int result = m_canberra->play(m_canberra->context, 0, caPropEventId, id, nullptr);
        if (result == caSuccess)
            return true;
        if (result != caErrorNotFound)
            break;
    }
    // A sound server that went away leaves the context useless; the next play connects anew.
    close();
    return false;
}

bool EventSound::open()
{
    if (m_canberra && m_canberra->context)
        return true;
    if (m_libraryMissing)
        return false;
    if (!m_canberra) {
        auto canberra = std::make_unique<Canberra>();
        canberra->library.setFileNameAndVersion(m_library, 0);
        if (canberra->library.load()) {
            canberra->create = resolve<CaContextCreate>(canberra->library, "ca_context_create");
            canberra->destroy = resolve<CaContextDestroy>(canberra->library, "ca_context_destroy");
            canberra->open = resolve<CaContextOpen>(canberra->library, "ca_context_open");
            canberra->changeProps = resolve<CaContextChangeProps>(canberra->library, "ca_context_change_props");
            canberra->play = resolve<CaContextPlay>(canberra->library, "ca_context_play");
        }
        if (!canberra->create || !canberra->destroy || !canberra->open || !canberra->changeProps || !canberra->play) {
            m_libraryMissing = true;
            return false;
        }
        m_canberra = std::move(canberra);
    }

    ca_context* context = nullptr;
    if (m_canberra->create(&context) != caSuccess)
        return false;
    // Set before the context opens, they name the program to the sound server,
    // whose mixer then lists its sounds as Miv's.
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    const QByteArray id = QString::fromUtf16(build::applicationId).toUtf8();
    if (m_canberra->changeProps(context, caPropApplicationName, name.constData(), caPropApplicationId, id.constData(),
                                nullptr)
            != caSuccess
        || m_canberra->open(context) != caSuccess) {
        m_canberra->destroy(context);
        return false;
    }
    m_canberra->context = context;
    return true;
}

void EventSound::close()
{
    if (m_canberra && m_canberra->context)
        m_canberra->destroy(std::exchange(m_canberra->context, nullptr));
}

} // namespace miv
