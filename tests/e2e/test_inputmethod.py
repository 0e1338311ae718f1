"""What an input method is still composing in a field counts as typed: fcitx5 with a Japanese engine.

The test starts a session bus and fcitx5 of its own, with the anthy engine switched on in every new
input field, and Miv on Qt's fcitx5 plugin. Digits typed with the engine on stay in its pre-edit
(shown in the field, not yet its text) until something commits them; a press on «В рубли >»,
«< В доллары» or the homepage link, a change of tab and the window's close must commit them first.
"""

import glob
import os
import stat
import subprocess
import tempfile

import atspibus
import mivdriver as d

FCITX5 = "/usr/bin/fcitx5"
FCITX5_REMOTE = "/usr/bin/fcitx5-remote"

# One group: the keyboard alone, then anthy, which is on from the start in every field.
PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=anthy

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=anthy
Layout=

[GroupOrder]
0=Default
"""
CONFIG = """[Behavior]
ActiveByDefault=True
ShareInputState=No
"""
ADDONS = "dbus,dbusfrontend,xcb,keyboard,anthy"

STAND_IN = """#!/bin/sh
echo "$1" > '{record}.part'
mv '{record}.part' '{record}'
"""


def require_components():
    missing = [path for path in (FCITX5, FCITX5_REMOTE, atspibus.DBUS_DAEMON) if not os.access(path, os.X_OK)]
    engines = "/usr/share/fcitx5/inputmethod"
    if not os.path.exists(os.path.join(engines, "anthy.conf")):
        missing.append("fcitx5-anthy")
    if not glob.glob("/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so"):
        missing.append("fcitx5-frontend-qt6")
    atspibus.skip_if_missing("input-method", missing)


class InputMethodTest(d.MivTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="im-", dir=cls.workdir)
        cls.bus_address = cls.start_session_bus()
        config = os.path.join(cls.folder, ".config", "fcitx5")
        os.makedirs(config)
        for name, text in (("profile", PROFILE), ("config", CONFIG)):
            with open(os.path.join(config, name), "w") as file:
                file.write(text)
        runtime = os.path.join(cls.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        cls.im_env = {"HOME": cls.folder, "XDG_CONFIG_HOME": os.path.join(cls.folder, ".config"),
                      "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": cls.bus_address}
        # Only what a Qt program on X11 needs: no panel, no tray, no other frontends.
        cls.fcitx5 = cls.display.spawn([FCITX5, "--disable=all", f"--enable={ADDONS}"], env=cls.im_env,
                                       log="fcitx5.log")
        cls.addClassCleanup(d.stop_process, cls.fcitx5)
        d.wait_until(lambda: cls.remote() in ("0", "1", "2"), "fcitx5 to answer on the bus",
                     on_timeout=lambda: ": " + cls.display.log("fcitx5.log"))

    @classmethod
    def start_session_bus(cls):
        """A dbus-daemon of the test's own, which activates nothing; returns its address."""
        config = os.path.join(cls.folder, "session.conf")
        with open(config, "w") as file:
            file.write(atspibus.SESSION_CONFIG.format(folder=cls.folder))
        read_end, write_end = os.pipe()
        try:
            daemon = cls.display.spawn([atspibus.DBUS_DAEMON, "--nofork", "--config-file", config,
                                        f"--print-address={write_end}"], log="dbus.log", pass_fds=(write_end,))
            cls.addClassCleanup(d.stop_process, daemon)
            os.close(write_end)
            write_end = None
            return atspibus.Bus._read_line(read_end, "dbus-daemon to report its address")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    @classmethod
    def remote(cls):
        """fcitx5's state for the focused field: 0 none, 1 off, 2 on."""
        if cls.fcitx5.poll() is not None:
            raise AssertionError(f"fcitx5 ended ({cls.fcitx5.returncode}): {cls.display.log('fcitx5.log')}")
        result = subprocess.run([FCITX5_REMOTE], env={"PATH": d.TOOL_PATH, "DISPLAY": cls.display.name, **cls.im_env},
                                capture_output=True, text=True, timeout=d.TOOL_TIMEOUT)
        return result.stdout.strip()

    def start(self, home=None):
        return self.start_miv(home=home, env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address, "QT_IM_MODULE": "fcitx"})

    def compose(self, miv, field, digits, select=True):
        """Types the digits into the field with the engine on; they stay in its pre-edit."""
        miv.click_control(field)
        d.wait_until(lambda: self.remote() == "2", f"the engine to be on in {field}")
        if not select:
            miv.key("End")
        miv.type(digits)

    def assertNoBox(self, miv):
        self.assertEqual(miv.other_windows(), [], "a conversion failed")

    def test_the_engine_composes_digits(self):
        # Escape drops what the engine composes: typed digits that it had committed would stay.
        miv = self.start()
        self.compose(miv, "txtK", "25")
        miv.key("Escape")
        self.assertEqual(miv.read_field("txtK"), "")

    def test_conversions_read_what_is_composed(self):
        rows = [
            # Seen: «Курс:» showing 25 with the digits composing gave the warning box and 000.
            ("rate and dollars composing, to rubles", [("txtS", "4"), ("txtK", "25")], "Label4", "txtR", "100"),
            ("rubles composing, to dollars", [("txtR", "1000")], "Label5", "txtS", "40"),
        ]
        for name, typing, label, result, expected in rows:
            with self.subTest(name):
                miv = self.start()
                for field, digits in typing:
                    self.compose(miv, field, digits)
                miv.click_control(label)
                self.assertNoBox(miv)
                self.assertEqual(miv.read_field(result), expected)
                miv.stop()

    def test_closing_stores_the_composed_rate(self):
        miv = self.start()
        self.compose(miv, "txtK", "30")
        miv.close_box()
        miv.wait_ended()
        self.assertEqual(miv.settings()["Startup"]["Kurs"], "30")

    def test_the_link_starts_the_composed_path(self):
        # The path is stored but for its last digit, which is typed on «Опции» with the engine on. The
        # change of tab ends the composition, and fcitx5 commits it too as the field loses the focus:
        # committed twice, the path would name no program, and a box would show instead.
        home = self.new_home()
        browser = os.path.join(home, "browser7")
        record = os.path.join(home, "calls.txt")
        with open(browser, "w") as file:
            file.write(STAND_IN.format(record=record))
        os.chmod(browser, stat.S_IRWXU)
        os.makedirs(os.path.join(home, ".config", "Miv"))
        with open(os.path.join(home, ".config", "Miv", "Miv.conf"), "w") as file:
            file.write(f"[Startup]\nBrowser=2\nBPath={browser[:-1]}\n")

        miv = self.start(home)
        miv.select_tab(d.OPTIONS)
        self.compose(miv, "Text2", "7", select=False)
        miv.select_tab(d.INFO)
        miv.click_control("Label14")
        d.wait_until(lambda: os.path.exists(record) or miv.other_windows(), "the stand-in browser to be started",
                     on_timeout=miv._diagnose)
        self.assertNoBox(miv)
        with open(record) as file:
            self.assertEqual(file.read().strip(), "http://" + d.HOMEPAGE)


if __name__ == "__main__":
    require_components()
    d.main()
