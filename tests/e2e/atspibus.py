"""A D-Bus session with the AT-SPI bus on it, and a screen reader's view of Miv through them.

A Bus is one dbus-daemon of the test's own, listening in its own folder, with
at-spi2-core's bus launcher on it, which starts the accessibility bus and,
when the first client asks, the registry. The program under test joins it
through environment(); a ScreenReader reads and works the program over that
bus with libatspi, the client library that screen readers such as Orca use.
"""

import atexit
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

import mivdriver as d

DBUS_DAEMON = "/usr/bin/dbus-daemon"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The session bus activates nothing: every server on it is started here and stopped by its id.
SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def require_components():
    """Exits with the skip status where the buses or the client library cannot run at all."""
    missing = [path for path in (DBUS_DAEMON, BUS_LAUNCHER) if not os.access(path, os.X_OK)]
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError) as error:
        missing.append(f"the AT-SPI client library ({error})")
    skip_if_missing("screen-reader", missing)


def skip_if_missing(tests, missing):
    """Exits with the skip status, saying why, when some component of these tests is not there."""
    if missing:
        print(f"{tests} tests skipped: missing {', '.join(missing)} (./test.sh installs them)", file=sys.stderr)
        sys.exit(d.SKIP)


class Bus:
    """A session bus and an accessibility bus of their own, in a folder of their own."""

    def __init__(self, workdir):
        self.folder = tempfile.mkdtemp(prefix="bus-", dir=workdir)  # only ours can reach the sockets
        self.daemon = None
        self.launcher = None
        self.address = None
        self.a11y_address = None

    def start(self):
        config = os.path.join(self.folder, "session.conf")
        with open(config, "w") as file:
            file.write(SESSION_CONFIG.format(folder=self.folder))
        read_end, write_end = os.pipe()
        try:
            self.daemon = self._spawn([DBUS_DAEMON, "--nofork", "--config-file", config,
                                       f"--print-address={write_end}"], "dbus.log", pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            self.address = self._read_line(read_end, "dbus-daemon to report its address")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        atexit.register(self.stop)
        # Its own session: the accessibility bus and the registry it starts are
        # its children, and the whole group ends with it.
        self.launcher = self._spawn([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], "at-spi.log",
                                    new_session=True)
        self.a11y_address = d.wait_until(self._ask_a11y_address, "the AT-SPI bus to start",
                                         on_timeout=lambda: ": " + self.log())
        return self

    def environment(self):
        """What a program needs to join these buses, and Qt to speak to screen readers over them.

        The program finds the accessibility bus as on a desktop, by asking the
        session bus: Qt 6.4 given AT_SPI_BUS_ADDRESS never registers with the registry.
        """
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def stop(self):
        if self.launcher and self.launcher.poll() is None:
            try:
                os.killpg(self.launcher.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            d.stop_process(self.launcher)
        if self.daemon:
            d.stop_process(self.daemon)
        self.launcher = self.daemon = None

    def log(self):
        text = ""
        for name in ("dbus.log", "at-spi.log"):
            try:
                with open(os.path.join(self.folder, name), errors="replace") as file:
                    text += file.read()[-1000:]
            except OSError:
                pass
        return text

    def _spawn(self, argv, log, pass_fds=(), new_session=False):
        env = {"PATH": d.TOOL_PATH, "HOME": self.folder, "XDG_RUNTIME_DIR": self.folder,
               "GSETTINGS_BACKEND": "memory"}
        if self.address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.address

        def prepare():
            if new_session:
                os.setsid()
            d._die_with_parent()

        with open(os.path.join(self.folder, log), "ab") as output:
            return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                    pass_fds=pass_fds, preexec_fn=prepare)

    @staticmethod
    def _read_line(fd, what):
        line = b""
        deadline = time.monotonic() + d.WAIT_TIMEOUT
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise AssertionError(f"timed out waiting for {what}")
            chunk = os.read(fd, 256)
            if not chunk:
                raise AssertionError(f"{what}: it ended first")
            line += chunk
        return line.decode().strip()

    def _ask_a11y_address(self):
        if self.launcher.poll() is not None:
            raise AssertionError(f"at-spi-bus-launcher ended at start ({self.launcher.returncode}): {self.log()}")
        from gi.repository import Gio, GLib
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        try:
            connection = Gio.DBusConnection.new_for_address_sync(self.address, flags, None, None)
            try:
                reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                             GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 1000, None)
            finally:
                connection.close_sync(None)
        except GLib.Error:
            return None  # the launcher has not taken its name yet
        return reply.unpack()[0]


class ScreenReader:
    """The client side of the accessibility bus, in this process, as a screen reader has it."""

    _connected = None

    def __init__(self, bus):
        # libatspi finds its bus once a process, from the environment.
        if ScreenReader._connected not in (None, bus.a11y_address):
            raise AssertionError("one screen reader a process: libatspi keeps the first bus it finds")
        ScreenReader._connected = bus.a11y_address
        os.environ["AT_SPI_BUS_ADDRESS"] = bus.a11y_address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        Atspi.init()
        self.desktop = Atspi.get_desktop(0)
        # Ask the program every time: a cache filled from events would need a main loop to stay true.
        self.desktop.set_cache_mask(Atspi.Cache.NONE)

    def application(self, pid):
        """The program with this process id, once it has joined the bus."""
        def joined():
            self.desktop.clear_cache()
            for i in range(self.desktop.get_child_count()):
                child = self.desktop.get_child_at_index(i)
                if child is not None and child.get_process_id() == pid:
                    return child
            return None

        return d.wait_until(joined, f"the program {pid} to join the accessibility bus")

    def descendants(self, accessible):
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            yield child
            yield from self.descendants(child)

    def find(self, root, role, name):
        """The one control under `root` with this role (as a screen reader names it) and name."""
        found = [a for a in self.descendants(root) if a.get_role_name() == role and a.get_name() == name]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} controls are a {role} named {name!r}, not 1")
        return found[0]

    def states(self, accessible):
        return {state.value_nick for state in accessible.get_state_set().get_states()}

    def shown(self, root, roles=None):
        """(role, name) of each control that shows under `root`, in the tree's order."""
        return [(a.get_role_name(), a.get_name()) for a in self.descendants(root)
                if "showing" in self.states(a) and (roles is None or a.get_role_name() in roles)]

    def actions(self, accessible):
        Action = self.Atspi.Action
        if "Action" not in accessible.get_interfaces():
            return []
        return [Action.get_action_name(accessible, i) for i in range(Action.get_n_actions(accessible))]

    def act(self, accessible, name):
        """Does the named action, as a screen reader's command does."""
        names = self.actions(accessible)
        if name not in names:
            raise AssertionError(f"{accessible.get_name()!r} offers {names}, not {name!r}")
        if not self.Atspi.Action.do_action(accessible, names.index(name)):
            raise AssertionError(f"{accessible.get_name()!r} refused {name!r}")

    def labelled_by(self, accessible):
        return [relation.get_target(i).get_name()
                for relation in accessible.get_relation_set()
                if relation.get_relation_type() == self.Atspi.RelationType.LABELLED_BY
                for i in range(relation.get_n_targets())]

    def text(self, accessible):
        if "Text" not in accessible.get_interfaces():
            raise AssertionError(f"{accessible.get_name()!r} has no text to read")
        Text = self.Atspi.Text
        return Text.get_text(accessible, 0, Text.get_character_count(accessible))

    def set_text(self, accessible, value):
        if "EditableText" not in accessible.get_interfaces():
            raise AssertionError(f"{accessible.get_name()!r} cannot be written to")
        if not self.Atspi.EditableText.set_text_contents(accessible, value):
            raise AssertionError(f"{accessible.get_name()!r} did not take the text {value!r}")

    def focus(self, accessible):
        if not self.Atspi.Component.grab_focus(accessible):
            raise AssertionError(f"{accessible.get_name()!r} did not take the focus")
        d.wait_until(lambda: "focused" in self.states(accessible), f"{accessible.get_name()!r} to have the focus")


class ScreenReaderTestCase(d.MivTestCase):
    """A test class with a Display, a bus of its own and a screen reader on it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bus = Bus(cls.workdir)
        cls.addClassCleanup(cls.bus.stop)
        cls.bus.start()
        cls.reader = ScreenReader(cls.bus)
