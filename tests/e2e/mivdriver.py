"""Drives the built miv from outside, through a real X server, as a person would.

A Display is one Xvfb with openbox on it. A Miv is one run of the program on a
Display, with its own home and settings folder. Everything the driver does goes
through the X server (xdotool, xclip, xwininfo, xprop, wmctrl, import) or the
settings file on disk; nothing reaches into the process.

Configuration comes from the environment, set by tests/e2e/CMakeLists.txt:
MIV_E2E_BINARY (the miv executable), MIV_E2E_LOCALE (ru_RU.UTF-8, en_US.UTF-8),
MIV_E2E_OUTPUT (where screenshots go), MIV_E2E_HOMEPAGE (the homepage address).
"""

import contextlib
import ctypes
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

BINARY = os.environ.get("MIV_E2E_BINARY", "")
LOCALE = os.environ.get("MIV_E2E_LOCALE", "ru_RU.UTF-8")
OUTPUT = os.environ.get("MIV_E2E_OUTPUT", "")
HOMEPAGE = os.environ.get("MIV_E2E_HOMEPAGE", "")

# Debian's own tools, never a look-alike earlier on the caller's PATH.
TOOL_PATH = "/usr/bin:/bin"
TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "wmctrl", "xwininfo", "xprop", "import", "convert", "compare")

# A tool that does not answer within this long is stuck, not slow.
TOOL_TIMEOUT = 10
# How long a window may take to appear, change or go away.
WAIT_TIMEOUT = 10
# Exit status that CTest reads as "skipped".
SKIP = 77

# Where the driver clicks and reads: the controls it acts on, in twips (15 make
# a pixel at 96 dpi), left, top, width, height, relative to the tab control,
# which fills the window from 0, 0. The whole layout is pinned by the
# screenshots in docs/, which test_darkdesktop compares pixel for pixel.
TWIPS = {
    "Label4": (600, 1680, 1575, 315),
    "Label5": (2400, 1680, 1575, 315),
    "txtK": (3120, 120, 1095, 465),
    "txtS": (600, 1080, 1575, 450),
    "txtR": (2400, 1080, 1575, 450),
    "Check1": (120, 240, 4455, 255),
    "Option1": (120, 600, 4455, 255),
    "Check2": (240, 840, 4380, 255),
    "Text1": (240, 1080, 4335, 285),
    "Option2": (120, 1440, 4455, 255),
    "Text2": (240, 1680, 4335, 285),
    "Label14": (2160, 1800, 2175, 255),
}
CLIENT_SIZE = (315, 182)  # 4725 x 2730 twips
TAB_CONTROL_SIZE = (313, 177)  # 4695 x 2655 twips
TAB_ROW_HEIGHT = 20
# Label6 sizes itself to its caption from its place; a point just inside its left end is on it.
EXIT_LABEL_LEFT, EXIT_LABEL_TOP = 3840 // 15, 2400 // 15
MAIN, OPTIONS, INFO = 0, 1, 2
TAB_NAMES = {MAIN: "main", OPTIONS: "options", INFO: "info"}
STANDARD_MSIE = "C:\\Program Files\\Internet Explorer\\iexplore.exe"
# The converter's fields, in the order rate, dollars, rubles.
CONVERTER_FIELDS = ("txtK", "txtS", "txtR")


def px(twips):
    return tuple(t // 15 for t in twips)


def decimal_separator():
    return "," if LOCALE.startswith("ru_") else "."


def require_environment(program):
    """Exits with the skip status when this machine cannot run the suite at all."""
    missing = [tool for tool in TOOLS if not shutil.which(tool, path=TOOL_PATH)]
    if missing:
        print(f"end-to-end tests skipped: missing {' '.join(missing)} (./test.sh installs them)", file=sys.stderr)
        sys.exit(SKIP)
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True, env={"PATH": TOOL_PATH}).stdout
    wanted = LOCALE.lower().replace("utf-8", "utf8")
    if wanted not in locales.lower().split():
        print(f"end-to-end tests skipped: locale {LOCALE} is not generated (./test.sh makes it)", file=sys.stderr)
        sys.exit(SKIP)
    if not os.access(program, os.X_OK):
        print(f"no program to start at '{program}': set MIV_E2E_BINARY", file=sys.stderr)
        sys.exit(1)


class Interrupted(KeyboardInterrupt):
    """Ends the whole run: unittest lets a KeyboardInterrupt through instead of going on to the next test."""


def main(program=None):
    """Runs the calling test module, never for longer than CTest waits for it; `program`
    is what its tests start (miv itself unless they start it through another)."""
    require_environment(program or BINARY)

    def interrupt(signum, frame):
        raise Interrupted("out of time" if signum == signal.SIGALRM else f"signal {signum}")

    signal.signal(signal.SIGALRM, interrupt)
    signal.signal(signal.SIGTERM, interrupt)
    signal.alarm(int(os.environ.get("MIV_E2E_BUDGET", "100")))
    try:
        unittest.main(verbosity=2)
    finally:
        # An interrupted run skips the class cleanups; no Xvfb, miv or temporary home may outlive it.
        for display in list(_displays):
            display.stop()
            shutil.rmtree(display.workdir, ignore_errors=True)


_displays = []


_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # PR_SET_PDEATHSIG: should the driver be killed outright, its children go with it.
    _libc.prctl(1, signal.SIGTERM)


def wait_until(condition, what, timeout=WAIT_TIMEOUT, on_timeout=None):
    """Polls `condition` until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            detail = on_timeout() if on_timeout else ""
            raise AssertionError(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(0.03)


class Image:
    """An RGB picture read from a PPM, with the few measures the tests need."""

    def __init__(self, ppm):
        match = re.match(rb"P6\s+(?:#[^\n]*\s+)*(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not match:
            raise AssertionError("the screenshot is not a PPM picture")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        if int(match.group(3)) != 255:
            raise AssertionError("the screenshot does not have 8 bits a channel")
        self.data = ppm[match.end():]
        if len(self.data) < self.width * self.height * 3:
            raise AssertionError("the screenshot is cut short")

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, predicate):
        left, top, right, bottom = rect
        return sum(1 for y in range(top, bottom) for x in range(left, right) if predicate(self.pixel(x, y)))

    def fraction(self, rect, predicate):
        left, top, right, bottom = rect
        return self.count(rect, predicate) / max(1, (right - left) * (bottom - top))


def is_white(rgb):
    return rgb == (255, 255, 255)


def is_link_blue(rgb):
    red, green, blue = rgb
    return blue > 200 and red < 100 and green < 100


def is_line(rgb):
    # The frame lines of the tab row; the faces of the tabs are lighter.
    return sum(rgb) / 3 < 200


def is_ink(rgb, background):
    """A pixel of text drawn on `background`, not the background itself nor the faint edge of a letter."""
    return sum(abs(a - b) for a, b in zip(rgb, background)) > 200


def read_settings_file(path):
    """Reads the INI file that the settings store writes, undoing its quoting and escapes."""
    sections = {}
    current = None
    with open(path, encoding="utf-8") as file:
        for raw in file:
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
                continue
            key, _, value = line.partition("=")
            current[key.strip()] = _unescape(value.strip())
    return sections


def _unescape(value):
    quoted = len(value) >= 2 and value[0] == value[-1] == '"'
    if quoted:
        value = value[1:-1]
    escapes = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "t": "\t", "0": "\0"}
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            out.append(escapes[value[i + 1]])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


class Display:
    """An Xvfb of its own (the server picks a free number) with openbox on it."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        self.name = None
        _displays.append(self)

    def start(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                    "-dpi", "96", "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                   log="xvfb.log", with_display=False)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + WAIT_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise AssertionError("Xvfb did not report its display number")
                chunk = os.read(read_end, 32)
                if not chunk:
                    raise AssertionError(f"Xvfb ended at start: {self.log('xvfb.log')}")
                number += chunk
            self.name = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

        home = os.path.join(self.workdir, "openbox-home")
        os.makedirs(home)
        # Openbox claims the screen (_NET_SUPPORTING_WM_CHECK) before it has read its
        # configuration and begun to listen for events. A window mapped in that time
        # can be left unmanaged, never shown, until some other event wakes openbox; so
        # the program starts only once openbox runs its --startup command, which it
        # does after it listens and has taken in the windows already there.
        started = os.path.join(self.workdir, "openbox-started")
        openbox = self.spawn(["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(started)],
                             env={"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}, log="openbox.log")

        def ready():
            if openbox.poll() is not None:
                raise AssertionError(f"openbox ended at start ({openbox.returncode}): {self.log('openbox.log')}")
            return os.path.exists(started)

        wait_until(ready, "openbox to finish starting", on_timeout=lambda: ": " + self.log("openbox.log"))
        return self

    def spawn(self, argv, env=None, log=None, with_display=True, pass_fds=()):
        full_env = {"PATH": TOOL_PATH}
        if with_display:
            full_env["DISPLAY"] = self.name
        full_env.update(env or {})
        output = open(os.path.join(self.workdir, log), "ab") if log else subprocess.DEVNULL
        try:
            process = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL, stdout=output,
                                       stderr=subprocess.STDOUT, pass_fds=pass_fds, preexec_fn=_die_with_parent)
        finally:
            if log:
                output.close()
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.workdir, name), errors="replace") as file:
                return file.read()[-2000:]
        except OSError:
            return ""

    def run(self, argv, input=None, binary=False):
        env = {"PATH": TOOL_PATH, "DISPLAY": self.name, "LC_ALL": "C.UTF-8", "HOME": self.workdir}
        return subprocess.run(argv, env=env, input=input, capture_output=True, timeout=TOOL_TIMEOUT, text=not binary)

    def tool(self, argv, check=True, input=None, binary=False):
        result = self.run(argv, input=input, binary=binary)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr}")
        return result.stdout if check or result.returncode == 0 else ""

    def active_window(self):
        match = re.search(r"window id # (0x[0-9a-f]+)", self.tool(["xprop", "-root", "_NET_ACTIVE_WINDOW"]))
        return int(match.group(1), 16) if match else 0

    def screenshot(self, path):
        self.tool(["import", "-window", "root", path])

    def stop(self):
        """Ends every process this display started, by its pid, newest first."""
        for process in reversed(self.processes):
            stop_process(process)
        self.processes.clear()
        if self in _displays:
            _displays.remove(self)


def stop_process(process, grace=3):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)


def quiet_sound(folder):
    """The completion beep's sound goes to a server in `folder`, where none listens
    unless a test starts one: never to the caller's, nor to one that the sound
    library would start by itself, nor past the sound server to a sound card."""
    return {"PULSE_SERVER": "unix:" + os.path.join(folder, "pulse", "native"), "CANBERRA_DRIVER": "pulse"}


class Miv:
    """One run of the real program on a Display, seen only from outside."""

    # How long a copy may take to reach the clipboard before the field is taken
    # for empty, and how long each try waits before the field is clicked and
    # copied again.
    copy_timeout = 2
    copy_retry = 2

    def __init__(self, display, home, scale=1, locale=None, env=None):
        self.display = display
        self.home = home
        self.scale = scale
        self.locale = locale or LOCALE
        # Variables that a test gives the program besides, PATH among them; may change before start().
        self.extra_env = dict(env or {})
        self.process = None
        self.wid = 0
        self._tab_centres = None

    @property
    def config_home(self):
        return os.path.join(self.home, ".config")

    @property
    def settings_path(self):
        return os.path.join(self.config_home, "Miv", "Miv.conf")

    # How long the window may take to be mapped.
    start_timeout = WAIT_TIMEOUT

    def environment(self):
        """What the program starts with."""
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        # A clean environment: no scaling, style or input settings leak in from the caller.
        env = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "LANG": self.locale,
            "LC_ALL": self.locale,
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "1",
            **quiet_sound(runtime),
        }
        if self.scale != 1:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        # In the sanitizer build, the program must report and stop as the other tests do.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(self.extra_env)
        return env

    def start(self, command=None):
        """Starts the program (or `command`, which starts it) and waits for its window to be up."""
        self.log_name = f"miv-{uuid.uuid4().hex[:8]}.log"
        self.process = self.display.spawn(command or [BINARY], env=self.environment(), log=self.log_name)
        self.wid = wait_until(self._find_main_window, "the window named Miv to be mapped",
                              timeout=self.start_timeout, on_timeout=self._diagnose)
        wait_until(lambda: len(set(self.screenshot().data)) > 1, "the window to be drawn", on_timeout=self._diagnose)
        self.take_focus()
        return self

    def take_focus(self):
        # Keys go wherever the focus is: wait for the window manager to hand it over.
        wait_until(lambda: self.display.active_window() == self.wid, "the Miv window to become active",
                   on_timeout=self._diagnose)

    def _find_main_window(self):
        if self.process.poll() is not None:
            raise AssertionError(f"miv ended at start ({self.process.returncode}): {self.output()}")
        windows = self.windows()
        return next((wid for wid, name in windows if name == "Miv"), 0)

    def output(self):
        return self.display.log(self.log_name)

    def _diagnose(self):
        shot = save_failure_screenshot(self.display)
        # Mapped or not: a window that exists but was never shown points at the window manager.
        ids = self.display.tool(["xdotool", "search", "--pid", str(self.process.pid)], check=False).split()
        states = [f"{int(wid):#x} {self._map_state(wid)}" for wid in ids]
        return f"; miv said: {self.output()!r}; its windows: {states}; screen: {shot}"

    def _map_state(self, wid):
        match = re.search(r"Map State:\s+(\w+)", self.display.tool(["xwininfo", "-id", wid], check=False))
        return match.group(1) if match else "gone"

    # Windows

    def windows(self):
        """The program's mapped windows, as (id, title), in the order X lists them."""
        out = self.display.tool(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)], check=False)
        result = []
        for line in out.split():
            wid = int(line)
            name = self.display.tool(["xdotool", "getwindowname", str(wid)], check=False).rstrip("\n")
            result.append((wid, name))
        return result

    def wait_for_box(self, title):
        """Waits for a window of the program other than the main one, with this title, to show and take the focus."""
        def box():
            return next((wid for wid, name in self.windows() if wid != self.wid and name == title), 0)

        wid = wait_until(box, f"a box titled {title!r}", on_timeout=self._diagnose)
        wait_until(lambda: self.display.active_window() == wid, f"the box {title!r} to take the focus",
                   on_timeout=self._diagnose)
        return wid

    def wait_for_box_gone(self, wid):
        wait_until(lambda: wid not in [w for w, _ in self.windows()], "the box to go away", on_timeout=self._diagnose)

    def dismiss_box(self, title):
        """Waits for the box titled `title` and closes it with Enter, as a user does."""
        box = self.wait_for_box(title)
        self.key("Return")
        self.wait_for_box_gone(box)

    def other_windows(self):
        return [(wid, name) for wid, name in self.windows() if wid != self.wid]

    def geometry(self):
        """The client area's absolute place and size: x, y, width, height."""
        info = self.display.tool(["xwininfo", "-id", str(self.wid)])
        value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def size(self):
        return self.geometry()[2:]

    def property(self, name):
        return self.display.tool(["xprop", "-id", str(self.wid), name])

    def normal_hints(self):
        hints = self.property("WM_NORMAL_HINTS")
        sizes = {}
        for kind in ("minimum", "maximum"):
            match = re.search(rf"program specified {kind} size: (\d+) by (\d+)", hints)
            sizes[kind] = (int(match.group(1)), int(match.group(2))) if match else None
        return sizes

    # Input, in the designed 1x pixel layout; the driver scales it.

    def click(self, x, y, button=1):
        self.display.tool(["xdotool", "mousemove", "--window", str(self.wid), str(int(x * self.scale)),
                           str(int(y * self.scale)), "click", str(button)])

    def centre(self, name):
        left, top, width, height = px(TWIPS[name])
        return left + width // 2, top + height // 2

    def click_control(self, name):
        self.click(*self.centre(name))

    def click_mark(self, name):
        # The box or round mark at the left end of a check box or option button, whatever its caption's width.
        left, top, _, height = px(TWIPS[name])
        self.click(left + 7, top + height // 2)

    def click_exit_label(self):
        self.click(EXIT_LABEL_LEFT + 8, EXIT_LABEL_TOP + 7)

    def park_pointer(self):
        # Off the window, so that no label shows the under-the-pointer colour.
        self.display.tool(["xdotool", "mousemove", "1010", "750"])

    def key(self, *keys):
        self.display.tool(["xdotool", "key", "--delay", "20", *keys])

    def type(self, text):
        # From standard input, so that a text like "-10" is not taken for an option.
        self.display.tool(["xdotool", "type", "--delay", "15", "--file", "-"], input=text)

    def set_field(self, name, text):
        self.click_control(name)
        self.key("ctrl+a")
        if text:
            self.type(text)
        else:
            self.key("BackSpace")

    def read_field(self, name):
        """The text of a field, read as a person would: click in it, select all, copy."""
        # A unique text of our own is on the clipboard first, so that what is read
        # afterwards is certainly what this copy made and not an older copy.
        sentinel = f"miv-e2e-{uuid.uuid4().hex}"
        with self.clipboard_holding(sentinel):
            def copied():
                text = self.clipboard()
                return (text,) if text is not None and text != sentinel else None

            deadline = time.monotonic() + self.copy_timeout
            while True:
                self.click_control(name)
                self.key("ctrl+a", "ctrl+c")
                try:
                    return wait_until(copied, "the copied text", timeout=self.copy_retry)[0]
                except AssertionError:
                    if time.monotonic() >= deadline:
                        return ""  # nothing was selected, so nothing was copied: the field is empty

    @contextlib.contextmanager
    def clipboard_holding(self, text):
        """The clipboard holds `text` as the block begins: xclip owns it until the block ends."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 env={"PATH": TOOL_PATH, "DISPLAY": self.display.name}, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        try:
            owner.stdin.write(text.encode())
            owner.stdin.close()
            wait_until(lambda: self.clipboard() == text, "xclip to own the clipboard")
            yield
        finally:
            stop_process(owner, grace=1)

    def fill_converter(self, rate, dollars, rubles):
        for field, text in zip(CONVERTER_FIELDS, (rate, dollars, rubles)):
            self.set_field(field, text)

    def read_converter(self):
        """The rate, dollars and rubles as their fields show them, by field name."""
        return {field: self.read_field(field) for field in CONVERTER_FIELDS}

    def clipboard(self):
        """The clipboard's text, or None where its owner gave none: a copy not yet handed over is no text."""
        result = self.display.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"])
        return result.stdout if result.returncode == 0 else None

    # Tabs

    def screenshot(self, path=None):
        """The client area as an Image; also written to `path` when one is given."""
        ppm = self.display.tool(["import", "-window", str(self.wid), "-depth", "8", "ppm:-"], binary=True)
        if path:
            self.display.tool(["convert", "ppm:-", path], input=ppm, binary=True)
        return Image(ppm)

    def settled_screenshot(self, path):
        """Waits until the window stops changing, then writes it to `path`."""
        previous = [None]

        def settled():
            shot = self.screenshot()
            same = shot.data == previous[0]
            previous[0] = shot.data
            return same

        wait_until(settled, "the window to stop changing", on_timeout=self._diagnose)
        return self.screenshot(path)

    def tab_centres(self):
        """Where the three tab captions are, found in the row of tabs as drawn: x of each, and y."""
        if self._tab_centres is None:
            shot = self.screenshot()
            row_top = TAB_CONTROL_SIZE[1] - TAB_ROW_HEIGHT
            y = (row_top + 3) * self.scale  # above the captions' text, below the row's top edge
            edges = []
            for x in range(shot.width):
                if is_line(shot.pixel(x, y)) and (not edges or x > edges[-1][1] + 1):
                    edges.append([x, x])
                elif is_line(shot.pixel(x, y)):
                    edges[-1][1] = x
            if len(edges) < 4:
                raise AssertionError(f"found {len(edges)} tab edges in the row of tabs, not 4: "
                                     f"{save_failure_screenshot(self.display)}")
            self.tab_edges = [edge[0] / self.scale for edge in edges[:4]]
            self._tab_centres = [(a + b) / 2 for a, b in zip(self.tab_edges, self.tab_edges[1:])]
        return self._tab_centres, TAB_CONTROL_SIZE[1] - TAB_ROW_HEIGHT // 2

    def select_tab(self, index):
        centres, y = self.tab_centres()
        self.click(centres[index], y)
        wait_until(lambda: self.shown_tab() == index, f"the tab {TAB_NAMES[index]} to show",
                   on_timeout=self._diagnose)

    def shown_tab(self, shot=None):
        """Which tab's controls are drawn, told by a mark that only that tab has."""
        shot = shot or self.screenshot()
        s = self.scale

        def rect(left, top, right, bottom):
            return (left * s, top * s, right * s, bottom * s)

        marks = {
            MAIN: shot.fraction(rect(42, 74, 143, 100), is_white) > 0.6,  # inside txtS
            OPTIONS: shot.fraction(rect(10, 19, 20, 29), is_white) > 0.3,  # Check1's box
            INFO: shot.count(rect(144, 120, 289, 137), is_link_blue) > 20 * s * s,  # the link's text
        }
        shown = [tab for tab, present in marks.items() if present]
        return shown[0] if len(shown) == 1 else None

    def exit_label_shown(self, shot=None):
        shot = shot or self.screenshot()
        s = self.scale
        inside = (EXIT_LABEL_LEFT + 2) * s, (EXIT_LABEL_TOP + 2) * s, (EXIT_LABEL_LEFT + 30) * s, (EXIT_LABEL_TOP + 12) * s
        # White behind its caption, which covers about half of this stretch; the tab row is grey.
        return shot.fraction(inside, is_white) > 0.3

    # Ending

    def close_box(self):
        self.display.tool(["wmctrl", "-i", "-c", hex(self.wid)])

    def wait_ended(self, timeout=WAIT_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"miv did not end within {timeout} s{self._diagnose()}") from None

    def settings(self):
        if not os.path.exists(self.settings_path):
            raise AssertionError(f"no settings file at {self.settings_path}")
        return read_settings_file(self.settings_path)

    def stop(self):
        if self.process:
            stop_process(self.process)


def layout_difference(display, first, second, tile=12):
    """How far the layouts of two screenshots of the window differ, from 0 to 1, at any scale.

    Both are brought to half the 1x size, where two renderings of the same text look
    alike, and compared in grey tile by tile: the worst tile's mean difference counts,
    so that one control out of place shows however calm the rest of the window is.
    """
    width, height = CLIENT_SIZE[0] // 2, CLIENT_SIZE[1] // 2

    def grey(path):
        pixels = display.tool(["convert", path, "-resize", f"{width}x{height}!", "-colorspace", "Gray",
                               "-depth", "8", "gray:-"], binary=True)
        if len(pixels) != width * height:
            raise AssertionError(f"{path} did not come out as {width}x{height} grey pixels")
        return pixels

    a, b = grey(first), grey(second)
    worst = 0.0
    for top in range(0, height, tile):
        for left in range(0, width, tile):
            rows = range(top, min(height, top + tile))
            columns = range(left, min(width, left + tile))
            total = sum(abs(a[y * width + x] - b[y * width + x]) for y in rows for x in columns)
            worst = max(worst, total / (len(rows) * len(columns) * 255))
    return worst


def save_failure_screenshot(display):
    if not OUTPUT:
        return "no screenshot (MIV_E2E_OUTPUT not set)"
    folder = os.path.join(OUTPUT, "failures")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{time.strftime('%H%M%S')}-{uuid.uuid4().hex[:6]}.png")
    try:
        display.screenshot(path)
    except Exception as error:  # the screen may be gone; the original failure matters more
        return f"no screenshot ({error})"
    return path


class MivTestCase(unittest.TestCase):
    """One Display per test class; each test starts the program as often as it needs, with homes of its own."""

    display_class = Display

    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="miv-e2e-")
        cls.addClassCleanup(shutil.rmtree, cls.workdir, ignore_errors=True)
        cls.display = cls.display_class(cls.workdir)
        cls.addClassCleanup(cls.display.stop)
        cls.display.start()

    def new_home(self):
        return tempfile.mkdtemp(prefix="home-", dir=self.workdir)

    def start_miv(self, home=None, scale=1, env=None):
        miv = Miv(self.display, home or self.new_home(), scale=scale, env=env)
        self.addCleanup(miv.stop)
        return miv.start()
