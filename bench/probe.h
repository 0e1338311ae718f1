#pragma once

#include "windowfaces.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTextStream>
#include <QWidget>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <utility>

// Start-up timing shared by the two floors and the start-up driver, so that all
// three are measured by the same clock, from the same moment, in the same way.
namespace miv::bench {

inline qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The moment the parent took just before it started us (MIV_BENCH_T0_NS, read on
// CLOCK_MONOTONIC), so that loading the libraries counts. Run by hand, we count
// from main().
inline qint64 startNs()
{
    static const qint64 start = [] {
        bool ok = false;
        const qint64 t0 = qgetenv("MIV_BENCH_T0_NS").toLongLong(&ok);
        return ok && t0 > 0 ? t0 : nowNs();
    }();
    return start;
}

// Milliseconds since startNs(), printed as key=value lines when the program ends.
class Report final
{
public:
    Report() { startNs(); }
    Q_DISABLE_COPY_MOVE(Report)

    void mark(const char* key) { add(key, nowNs() - startNs()); }
    void add(const char* key, qint64 ns) { m_lines.append({QString::fromLatin1(key), ns}); }

    // What the fonts have cost in calls so far, when bench.py has preloaded its
    // counter (fontcount.cpp); nothing otherwise.
    void countFonts()
    {
        using Counter = void (*)(int*, int*, int*);
        const auto counter = reinterpret_cast<Counter>(dlsym(RTLD_DEFAULT, "miv_bench_font_counts"));
        if (!counter)
            return;
        int matches = 0;
        int sorts = 0;
        int engines = 0;
        counter(&matches, &sorts, &engines);
        m_counts = {{QStringLiteral("font_engines"), engines},
                    {QStringLiteral("fc_font_match"), matches},
                    {QStringLiteral("fc_font_sort"), sorts}};
    }

    void print() const
    {
        QTextStream out(stdout);
        for (const auto& [key, ns] : m_lines)
            out << key << '=' << QString::number(double(ns) / 1e6, 'f', 3) << '\n';
        for (const auto& [key, count] : m_counts)
            out << key << '=' << count << '\n';
    }

private:
    QList<std::pair<QString, qint64>> m_lines;
    QList<std::pair<QString, int>> m_counts;
};

// Called at the first-paint mark and nowhere else, so that callgrind can stop
// counting there (--dump-before) in every program alike.
[[gnu::noinline]] inline void firstPaintReached() { asm volatile(""); }

// Calls `done` once the window's first paint has been drawn and handed to the
// window system: the call is queued behind the paint, which Qt does in one go.
class FirstPaint final : public QObject
{
public:
    FirstPaint(QWidget* window, std::function<void()> done)
        : m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    firstPaintReached();
                    m_done();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_done;
    bool m_painted = false;
};

// A floor's main(): the marks of Miv's own start, around an application set up
// as miv::setUpApplication sets up Miv's (which a floor does not link), and a
// window that `build` fills. It shows the window and marks its first paint,
// then quits, or with --until-closed runs until the window system closes it;
// it prints the report.
inline int runFloor(int argc, char* argv[], const std::function<void(QWidget&)>& build)
{
    Report report;
    report.mark("main_ms");
    const bool untilClosed = argc > 1 && std::strcmp(argv[1], "--until-closed") == 0;

    QApplication app(argc, argv);
    report.mark("application_ms");
    QApplication::setApplicationName(QStringLiteral("Miv"));
    QApplication::setOrganizationName(QStringLiteral("Miv"));
    insertFaceSubstitutions();

    QWidget window;
    build(window);
    report.mark("window_ms");
    FirstPaint firstPaint(&window, [&] {
        report.mark("first_paint_ms");
        report.countFonts();
        if (!untilClosed)
            QApplication::quit();
    });
    window.show();
    const int status = QApplication::exec();
    report.print();
    return status;
}

} // namespace miv::bench
