// Waits for a top-level window with the given title to be mapped, asks it to
// close as a window manager would (WM_DELETE_WINDOW) and prints when it was
// mapped, on CLOCK_MONOTONIC. Start it, wait for "ready", then start the program:
// it watches the screen before the window can exist.

#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A window may be gone by the time we ask for its title; that is no error here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

std::string title(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, netWmName, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                           &data)
            == Success
        && data && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data)
        XFree(data);
    if (text.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            text = name;
            XFree(name);
        }
    }
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: miv_xclose TITLE\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "miv_xclose: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        const long long mapped = nowNs();
        const Window window = event.xmap.window;
        if (title(display, window) != argv[1])
            continue;

        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = protocols;
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(deleteWindow);
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &message);
        XSync(display, False);
        std::printf("mapped_ns=%lld\n", mapped);
        XCloseDisplay(display);
        return 0;
    }
}
