"""Miv on Wayland: Qt's Wayland platform in a real compositor, weston with its headless back end.

The window is seen from the compositor's side, in weston's record of every
request its clients make (its "proto" log scope): the title, the app id and
the size limits. Weston 10's headless back end has no seat, so no input can
be sent to a client: the conversion goes through the accessibility tree, as a
screen reader would do it. The main tab, from the compositor's screenshot, is
compared with the same tab under X11.
"""

import glob
import os
import re
import subprocess
import tempfile

import atspibus
import mivdriver as d

WESTON = "/usr/bin/weston"
SCREENSHOOTER = "/usr/bin/weston-screenshooter"
WAYLAND_PLUGINS = "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"
APP_ID = os.environ.get("MIV_E2E_APP_ID", "")
SOCKET = "wayland-miv"
# A plain ground and no panel: whatever else the screenshot shows is the window.
BACKGROUND = (0x20, 0x40, 0x60)
WESTON_INI = f"""[core]
idle-time=0
require-input=false

[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
locking=false
"""
# A thousandth of the window: room for a renderer's rounding at the edges of a
# few letters, not for a control out of place or a field's text gone (over 200).
CHANGED_PIXELS = d.CLIENT_SIZE[0] * d.CLIENT_SIZE[1] // 1000
# As in the 1x against 2x comparison: rendering alone stays well under it, a control out of place goes over it.
THRESHOLD = 0.12


def require_components():
    missing = [path for path in (WESTON, SCREENSHOOTER) if not os.access(path, os.X_OK)]
    if not glob.glob(WAYLAND_PLUGINS):
        missing.append("Qt's Wayland platform (qt6-wayland)")
    atspibus.skip_if_missing("Wayland", missing)


class Compositor:
    """One weston on the headless back end, with its own runtime folder, socket and log."""

    def __init__(self, workdir):
        self.runtime = tempfile.mkdtemp(prefix="wayland-", dir=workdir)  # private, as a runtime folder must be
        self.log_path = os.path.join(self.runtime, "weston.log")
        self.process = None

    def start(self):
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as file:
            file.write(WESTON_INI)
        argv = [WESTON, "--backend=headless-backend.so", "--use-pixman", "--width=1024", "--height=768",
                f"--socket={SOCKET}", f"--config={config}", "--debug", "--logger-scopes=log,proto",
                f"--log={self.log_path}"]
        env = {"PATH": d.TOOL_PATH, "XDG_RUNTIME_DIR": self.runtime, "HOME": self.runtime}
        # --debug also opens the screenshooter to any client.
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=d._die_with_parent)
        # The shell has drawn its ground once it says it is ready.
        d.wait_until(lambda: self._running() and "desktop_ready()" in self.log(), "weston's desktop to be ready",
                     on_timeout=lambda: ": " + self.log()[-2000:])
        return self

    def _running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended at start ({self.process.returncode}): {self.log()[-2000:]}")
        return True

    def environment(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": SOCKET}

    def log(self):
        try:
            with open(self.log_path, errors="replace") as file:
                return file.read()
        except OSError:
            return ""

    def toplevel_requests(self):
        """What the one client with a toplevel window asked of it and of its surface, in order."""
        requests = re.findall(r"\]\[proto\] client (0x[0-9a-f]+) rq (xdg_\w+)@\d+\.(\w+)\((.*)\)$", self.log(), re.M)
        clients = {client for client, interface, _, _ in requests if interface == "xdg_toplevel"}
        if len(clients) != 1:
            return []
        return [(request, arguments) for client, _, request, arguments in requests if client in clients]

    def screenshot(self, folder):
        """The whole output, as the compositor composed it, in a PNG file."""
        before = set(os.listdir(folder))
        env = {"PATH": d.TOOL_PATH, **self.environment()}
        subprocess.run([SCREENSHOOTER], cwd=folder, env=env, check=True, timeout=d.TOOL_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = [name for name in set(os.listdir(folder)) - before if name.endswith(".png")]
        if len(made) != 1:
            raise AssertionError(f"weston-screenshooter wrote {made}, not one picture")
        return os.path.join(folder, made[0])

    def stop(self):
        if self.process:
            d.stop_process(self.process)
            self.process = None


class WaylandTest(atspibus.ScreenReaderTestCase):
    def setUp(self):
        # A compositor for each case, whose record then tells of one program only.
        self.compositor = Compositor(self.workdir)
        self.addCleanup(self.compositor.stop)
        self.compositor.start()

    def start_wayland_miv(self):
        home = self.new_home()
        env = {
            "PATH": d.TOOL_PATH,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "LANG": d.LOCALE,
            "LC_ALL": d.LOCALE,
            "QT_QPA_PLATFORM": "wayland",
            **d.quiet_sound(home),
            **self.compositor.environment(),
            **self.bus.environment(),
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if "ASAN_OPTIONS" in env:
            # Mesa's EGL leaves tables made by a driver it has unloaded: only a full stack reaches a frame to name.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        log = os.path.join(home, "miv.log")
        with open(log, "wb") as output:
            process = subprocess.Popen([d.BINARY], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                       stderr=subprocess.STDOUT, preexec_fn=d._die_with_parent)
        self.addCleanup(d.stop_process, process)

        def said():
            with open(log, errors="replace") as file:
                return f"; miv said: {file.read()[-2000:]!r}"

        def shown():
            if process.poll() is not None:
                raise AssertionError(f"miv ended at start ({process.returncode}){said()}")
            # Its window is up once it has acknowledged the compositor's first configure; its first frame follows.
            requests = [request for request, _ in self.compositor.toplevel_requests()]
            return "ack_configure" in requests and process

        d.wait_until(shown, "miv to show a window on Wayland", on_timeout=said)
        return process, home, said

    def test_window_title_app_id_and_fixed_size_as_the_compositor_sees_them(self):
        self.start_wayland_miv()
        asked = {}
        for request, arguments in self.compositor.toplevel_requests():
            asked[request] = arguments  # the latest of each
        self.assertEqual(asked.get("set_title"), '"Miv"')
        self.assertEqual(asked.get("set_app_id"), f'"{APP_ID}"')
        size = "{}, {}".format(*d.CLIENT_SIZE)
        self.assertEqual((asked.get("set_min_size"), asked.get("set_max_size")), (size, size))

    def test_conversion_through_the_accessibility_tree(self):
        process, home, said = self.start_wayland_miv()
        app = self.reader.application(process.pid)
        rate, dollars, rubles = (self.reader.find(app, "text", name) for name in ("Курс", "Баксов", "Рублев"))
        self.reader.set_text(rate, f"25{d.decimal_separator()}5")
        self.reader.set_text(dollars, "4")
        self.reader.act(self.reader.find(app, "push button", "В рубли >"), "Press")
        d.wait_until(lambda: self.reader.text(rubles) == "102", "the rubles to be worked out",
                     on_timeout=lambda: f": «Рублев» reads {self.reader.text(rubles)!r}{said()}")
        # The exit button ends the program as on X11, and the rate typed through the tree is kept.
        self.reader.act(self.reader.find(app, "push button", "Выход"), "Press")
        self.assertEqual(process.wait(timeout=d.WAIT_TIMEOUT), 0, said())
        settings = d.read_settings_file(os.path.join(home, ".config", "Miv", "Miv.conf"))
        self.assertEqual(settings["Startup"]["Kurs"], f"25{d.decimal_separator()}5")

    def test_main_tab_looks_as_under_x11(self):
        self.start_wayland_miv()
        geometry = [arguments for request, arguments in self.compositor.toplevel_requests()
                    if request == "set_window_geometry"][-1]
        frame = tuple(int(n) for n in geometry.split(", ")[2:])
        folder = tempfile.mkdtemp(prefix="shots-", dir=self.workdir)
        wayland = os.path.join(d.OUTPUT or folder, "main-wayland.png")
        os.makedirs(os.path.dirname(wayland), exist_ok=True)
        self.settled_client_area(folder, frame, wayland)

        x11 = self.start_miv()
        shots = {}
        for tab in (d.MAIN, d.OPTIONS):
            x11.select_tab(tab)
            x11.park_pointer()
            shots[tab] = os.path.join(folder, f"{d.TAB_NAMES[tab]}-x11.png")
            x11.settled_screenshot(shots[tab])
        difference = d.layout_difference(self.display, wayland, shots[d.MAIN])
        self.assertLess(difference, THRESHOLD, f"{wayland} is not laid out as {shots[d.MAIN]}")
        # Both are Qt's raster drawing with the same fonts, so the pixels themselves agree (none
        # differed when this was written); the frame, Qt's own on Wayland and openbox's on X11, is cut away.
        changed = self.changed_pixels(wayland, shots[d.MAIN])
        self.assertLessEqual(changed, CHANGED_PIXELS, f"{changed} pixels of {wayland} differ from {shots[d.MAIN]}")
        # The measure tells tabs apart: what was compared is the main tab, not merely some window.
        self.assertGreater(d.layout_difference(self.display, wayland, shots[d.OPTIONS]), THRESHOLD)

    def changed_pixels(self, first, second):
        a, b = (d.Image(self.display.tool(["convert", path, "-depth", "8", "ppm:-"], binary=True))
                for path in (first, second))
        self.assertEqual((a.width, a.height), (b.width, b.height))
        return sum(1 for i in range(0, a.width * a.height * 3, 3)
                   if max(abs(x - y) for x, y in zip(a.data[i:i + 3], b.data[i:i + 3])) > 24)

    def settled_client_area(self, folder, frame, path):
        """Waits for the window to stand drawn and still on the plain ground, then writes its client area to `path`.

        Qt draws its own frame on weston, which offers no server-side decorations:
        a title bar above the client area and an even border round the rest.
        """
        last = {}

        def settled():
            whole = self.compositor.screenshot(folder)
            ppm = self.display.tool(["convert", whole, "-depth", "8", "ppm:-"], binary=True)
            os.remove(whole)
            shot = d.Image(ppm)
            same = shot.data == last.get("data")
            last.update(data=shot.data, ppm=ppm, bounds=window_bounds(shot))
            left, top, right, bottom = last["bounds"]
            # The compositor shows the frame at the size the window gave as its geometry.
            return same and (right - left, bottom - top) == frame

        d.wait_until(settled, f"a {frame[0]}x{frame[1]} window to be drawn and stay still",
                     on_timeout=lambda: f": the window stands at {last.get('bounds')}")
        left, _, _, bottom = last["bounds"]
        width, height = d.CLIENT_SIZE
        border = (frame[0] - width) // 2
        x, y = left + border, bottom - border - height
        self.display.tool(["convert", "ppm:-", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path],
                          input=last["ppm"], binary=True)


def window_bounds(shot):
    """Left, top, right and bottom of what is not the ground; all zero on a bare ground."""
    rows = [y for y in range(shot.height) if any(shot.pixel(x, y) != BACKGROUND for x in range(0, shot.width, 3))]
    if not rows:
        return 0, 0, 0, 0
    top, bottom = rows[0], rows[-1] + 1
    columns = [x for x in range(shot.width) if any(shot.pixel(x, y) != BACKGROUND for y in range(top, bottom))]
    return columns[0], top, columns[-1] + 1, bottom


if __name__ == "__main__":
    require_components()
    atspibus.require_components()
    d.main()
