"""The real miv.exe, as deployed, under Wine: the window, the converter, the registry, the homepage,
the portable zip, the installer.

It runs inside a Wine session of its own (scripts/wine-run.sh --session, as CTest runs it): a prefix
copied from the clean one, a wineserver, and an Xvfb with openbox, all ended by the session.
The deploy folder runs with nothing on WINEPATH: a DLL it lacks fails the start.
Configuration from tests/wine/CMakeLists.txt: MIV_WINE_DEPLOY (the deploy folder),
MIV_WINE_INSTALLER (the NSIS installer), MIV_WINE_ZIP (the portable zip), MIV_WINE_STANDIN (the
stand-in browser), MIV_WINE_CLIPBOARD (the clipboard's reader).
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import mivdriver as d  # noqa: E402

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
PREFIX = os.environ.get("WINEPREFIX", "")
DEPLOY = os.environ.get("MIV_WINE_DEPLOY", "")
INSTALLER = os.environ.get("MIV_WINE_INSTALLER", "")
ZIP = os.environ.get("MIV_WINE_ZIP", "")
VERSION = os.environ.get("MIV_WINE_VERSION", "")
STANDIN = os.environ.get("MIV_WINE_STANDIN", "")
CLIPBOARD = os.environ.get("MIV_WINE_CLIPBOARD", "")
KEY = "HKCU\\Software\\Miv\\Miv\\Startup"
ENTRY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Miv"
# The key in which older installers kept their folder, under the publisher's name.
OLD_KEY = "HKLM\\Software\\Kir Vetrov"
# The installer takes /D= and the uninstaller _?= unquoted, spaces and all, as the last argument.
CYRILLIC_FOLDER = "C:\\Программы\\Мой Miv"
HOMEPAGE = "http://" + d.HOMEPAGE
# SW_SHOWMINIMIZED: the browser is asked to start minimised with the focus.
SHOW_MINIMIZED = 2


class Wine:
    """The session's prefix and wineserver (scripts/wine-run.sh started them), on its Display."""

    def __init__(self, display, workdir):
        self.display = display
        self.prefix = PREFIX
        self.env = {"WINEPREFIX": self.prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                    "HOME": workdir, "LANG": d.LOCALE, "LC_ALL": d.LOCALE}

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def run(self, *argv, check=True):
        """Runs a Windows program to its end: its exit status and output."""
        # Into a file, not a pipe: a program that Wine starts on the way inherits
        # the output and would hold a pipe open long after this one has ended.
        with tempfile.TemporaryFile() as output:
            process = subprocess.run([WINE, *argv], env={"PATH": d.TOOL_PATH, "DISPLAY": self.display.name, **self.env},
                                     stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT, timeout=60)
            output.seek(0)
            raw = output.read()
        try:
            text = raw.decode()
        except UnicodeDecodeError:
            # Wine's own programs write in the console's code page, the OEM one of the locale.
            text = raw.decode("cp866" if d.LOCALE.startswith("ru_") else "cp437", errors="replace")
        if check and process.returncode != 0:
            raise AssertionError(f"{argv} failed ({process.returncode}): {text}")
        return subprocess.CompletedProcess(argv, process.returncode, text, "")

    def reg_add(self, key, name, value):
        self.run("reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f")

    def reg_values(self, key):
        """The string values of a registry key, or None when there is no such key."""
        result = self.run("reg", "query", key, check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values


class WineMiv(d.Miv):
    """One run of a miv.exe under Wine, seen from outside like the Linux one."""

    # Each look at the clipboard is a Windows program's start, which a busy
    # machine can make take a second or more.
    copy_timeout = 12
    copy_retry = 4

    start_timeout = 30

    def __init__(self, display, wine, program):
        super().__init__(display, wine.prefix)
        self.wine = wine
        self.program = program

    def environment(self):
        return {**self.wine.env, **self.extra_env}

    def start(self):
        return super().start([WINE, self.program])

    # The fields are read from the Windows clipboard that Miv writes. Wine hands
    # it on to X too, but there, with other tests beside it on two cores, a copy
    # never showed in about one run in ten.
    @contextlib.contextmanager
    def clipboard_holding(self, text):
        self.wine.run(CLIPBOARD, "put", text)
        yield

    def clipboard(self):
        result = self.wine.run(CLIPBOARD, "get", check=False)
        return result.stdout if result.returncode == 0 else None

    def take_focus(self):
        self.activate()

    def activate(self):
        """Brings the window to the front with the focus, as a user does by clicking on it."""
        self.display.tool(["xdotool", "windowactivate", "--sync", str(self.wid)])
        d.wait_until(lambda: self.display.active_window() == self.wid, "the Miv window to become active",
                     on_timeout=self._diagnose)
        # Under openbox, Wine takes the first click into a window that has just
        # become active for the one that activates it, and gives it to no control.
        self.settled()
        self.click(4, 60)  # bare page
        self.settled()

    def tab_centres(self):
        """The three captions' middles, found by their text: Wine's stand-in faces and the
        Vista style's tab edges differ from the Linux look that the driver's edge finder knows."""
        if self._tab_centres is None:
            shot = self.screenshot()
            row_top = d.TAB_CONTROL_SIZE[1] - d.TAB_ROW_HEIGHT
            # Left of «Выход», which stands on the same row.
            columns = [x for x in range(d.EXIT_LABEL_LEFT - 4)
                       if any(sum(shot.pixel(x, y)) < 300 for y in range(row_top + 5, row_top + 16))]
            words = []
            for x in columns:
                if words and x - words[-1][1] <= 12:  # a focus frame joins its caption
                    words[-1][1] = x
                else:
                    words.append([x, x])
            if len(words) != 3:
                raise AssertionError(f"found {len(words)} captions in the row of tabs, not 3: "
                                     f"{d.save_failure_screenshot(self.display)}")
            self._tab_centres = [(a + b) / 2 for a, b in words]
        return self._tab_centres, d.TAB_CONTROL_SIZE[1] - d.TAB_ROW_HEIGHT // 2

    def settled(self):
        previous = [None]

        def unchanged():
            shot = self.screenshot()
            same = shot.data == previous[0]
            previous[0] = shot.data
            return shot if same else None

        return d.wait_until(unchanged, "the window to stop changing", on_timeout=self._diagnose)

    def settings(self):
        return self.wine.reg_values(KEY)


class SessionDisplay(d.Display):
    """The session's X server, on which its openbox runs already."""

    def start(self):
        self.name = os.environ["DISPLAY"]
        return self


class WineTestCase(d.MivTestCase):
    display_class = SessionDisplay

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.wine = Wine(cls.display, cls.workdir)

    def start_miv(self, program=None, env=None):
        miv = WineMiv(self.display, self.wine, program or os.path.join(DEPLOY, "miv.exe"))
        miv.extra_env = dict(env or {})
        self.addCleanup(miv.stop)
        return miv.start()

    def close(self, miv):
        miv.close_box()
        self.assertEqual(miv.wait_ended(timeout=20), 0)


class DeployedTest(WineTestCase):
    def test_window_and_conversion_each_way(self):
        miv = self.start_miv()
        self.assertEqual(miv.size(), d.CLIENT_SIZE)
        self.assertEqual(miv.shown_tab(), d.MAIN)
        sep = d.decimal_separator()
        rows = [
            ("to rubles", "25", "100", "1", "Label4", "txtR", "2500"),
            ("to dollars, a fraction", "4", "1", "10", "Label5", "txtS", f"2{sep}5"),
        ]
        for name, rate, dollars, rubles, label, written, expected in rows:
            with self.subTest(name):
                miv.fill_converter(rate, dollars, rubles)
                miv.click_control(label)
                before = dict(zip(d.CONVERTER_FIELDS, (rate, dollars, rubles)))
                self.assertEqual(miv.read_converter(), {**before, written: expected})
        with self.subTest("letters: the warning box, then 000"):
            miv.set_field("txtS", "abc")
            miv.click_control("Label4")
            miv.dismiss_box("Ошибка")
            self.assertEqual(miv.read_converter(), dict.fromkeys(d.CONVERTER_FIELDS, "000"))
        self.close(miv)

    def test_each_tab_in_the_button_face_with_its_controls_in_place(self):
        colours = self.wine.reg_values("HKCU\\Control Panel\\Colors") or {}
        button_face = tuple(int(part) for part in colours.get("ButtonFace", "").split()) or None
        miv = self.start_miv()
        miv.park_pointer()
        width, height = d.CLIENT_SIZE
        # Left of the labels, above the row of tabs, right of the fields: bare page on every tab.
        bare = [(4, 60), (4, d.TAB_CONTROL_SIZE[1] - d.TAB_ROW_HEIGHT - 4), (d.TAB_CONTROL_SIZE[0] - 4, 60)]
        for tab in (d.MAIN, d.OPTIONS, d.INFO):
            with self.subTest(d.TAB_NAMES[tab]):
                if tab != d.MAIN:
                    miv.select_tab(tab)
                    miv.park_pointer()
                shot = miv.settled()
                if d.OUTPUT:
                    os.makedirs(d.OUTPUT, exist_ok=True)
                    miv.screenshot(os.path.join(d.OUTPUT, f"wine-{d.TAB_NAMES[tab]}.png"))
                # The tab's own marks (the fields' white, Check1's box, the link's blue) at their places.
                self.assertEqual(miv.shown_tab(shot), tab)
                page = {shot.pixel(x, y) for x, y in bare}
                self.assertEqual(len(page), 1, f"the bare page is not one colour: {page}")
                if button_face:
                    self.assertEqual(page, {button_face})
                self.assertFalse(d.is_white(page.pop()), "the page is white, not the button face")
        self.assertEqual(miv.size(), (width, height))
        self.close(miv)

    def test_registry_values_are_shown_and_written_back_unchanged(self):
        rate = f"31{d.decimal_separator()}5"
        stored = {"Kurs": rate, "Beep": "1", "Browser": "2", "BPath": "C:\\Browsers\\my browser.exe"}
        for name, value in stored.items():
            self.wine.reg_add(KEY, name, value)
        miv = self.start_miv()
        self.assertEqual(miv.read_field("txtK"), rate)
        miv.select_tab(d.OPTIONS)
        self.assertEqual(miv.read_field("Text2"), stored["BPath"])
        self.close(miv)
        self.assertEqual(self.wine.reg_values(KEY), stored)

    def test_homepage_starts_the_standard_browser_minimised_or_shows_the_stop_box(self):
        for name in ("Beep", "Browser", "BPath"):
            self.wine.run("reg", "delete", KEY, "/v", name, "/f", check=False)
        standard = self.wine.drive_c("Program Files", "Internet Explorer", "iexplore.exe")
        os.makedirs(os.path.dirname(standard), exist_ok=True)
        shutil.copyfile(STANDIN, standard)
        log = os.path.join(self.workdir, "browser.log")
        miv = self.start_miv(env={"MIV_STANDIN_LOG": "Z:" + log.replace("/", "\\")})
        miv.select_tab(d.INFO)
        miv.click_control("Label14")
        def logged():
            if os.path.exists(log):
                with open(log) as file:
                    return file.read().endswith("\n")
            return False

        d.wait_until(logged, "the stand-in browser to be started", timeout=20, on_timeout=miv._diagnose)
        with open(log) as file:
            record = file.read().splitlines()
        started = record[0].removeprefix("start ").rsplit(" ", 1)[0]
        self.assertEqual(started.lower(), "c:\\program files\\internet explorer\\iexplore.exe")
        self.assertEqual(record[1:4], ["argc 1", f"arg {HOMEPAGE}", f"show {SHOW_MINIMIZED}"])

        with self.subTest("no browser at the standard place: the stop box"):
            os.remove(standard)
            # The browser took the focus; the user comes back to the window first.
            miv.activate()
            miv.click_control("Label14")
            miv.dismiss_box("Miv")
        self.close(miv)


def unquoted(*argv):
    """argv for Wine, which quotes an argument with spaces: the last one split at its spaces instead."""
    return [*argv[:-1], *argv[-1].split(" ")]


class InstallerTest(WineTestCase):
    def unix_path(self, windows):
        return self.wine.drive_c(*windows[3:].split("\\"))

    def install(self, *argv, check=True):
        return self.wine.run(*unquoted(INSTALLER, "/S", *argv), check=check)

    def uninstall(self, folder, check=True):
        """The uninstaller run in place (_?=), so that its status is its own, not its copy's."""
        return self.wine.run(*unquoted(folder + "\\Uninstall.exe", "/S", "_?=" + folder), check=check)

    def shipped_miv(self):
        with open(os.path.join(DEPLOY, "miv.exe"), "rb") as file:
            return file.read()

    def installed_miv(self, folder):
        with open(os.path.join(self.unix_path(folder), "miv.exe"), "rb") as file:
            return file.read()

    def install_older_copy(self, folder):
        """This installer's copy in folder, made to look like an older one's: an earlier version in the
        entry, a miv.exe of other bytes, and the key that older installers wrote under the publisher."""
        self.install("/D=" + folder)
        with open(os.path.join(self.unix_path(folder), "miv.exe"), "ab") as file:
            file.write(b"an older build")
        self.wine.reg_add(ENTRY, "DisplayVersion", "2.6.0.14")
        self.wine.reg_add(OLD_KEY + "\\Miv", "Start Menu Folder", "Miv")

    def test_silent_install_start_and_uninstall(self):
        self.wine.reg_add(KEY, "Kurs", "27")
        self.wine.run(INSTALLER, "/S")
        folder = self.wine.drive_c("Program Files", "Miv")
        self.assertTrue(os.path.isfile(os.path.join(folder, "miv.exe")), os.listdir(self.wine.drive_c("Program Files")))
        entry = self.wine.reg_values(ENTRY)
        self.assertIsNotNone(entry, "no entry in the installed programs")
        self.assertEqual(entry.get("DisplayName"), "Miv")
        self.assertEqual(entry.get("DisplayVersion"), VERSION)
        self.assertEqual(entry.get("Publisher"), "Kir Vetrov")
        self.assertEqual(entry.get("InstallLocation"), "C:\\Program Files\\Miv")
        # In KiB; the stripped folder is some 24 MB.
        self.assertGreater(int(entry.get("EstimatedSize", "0"), 16), 10000, entry)
        uninstaller = entry.get("UninstallString", "").strip('"')
        self.assertTrue(uninstaller.lower().startswith("c:\\program files\\miv\\"), uninstaller)
        menu = self.wine.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Miv", "Miv.lnk")
        self.assertTrue(os.path.isfile(menu), "no Start-menu entry")

        miv = self.start_miv(os.path.join(folder, "miv.exe"))
        self.assertEqual(miv.read_field("txtK"), "27")
        self.close(miv)

        # The uninstaller copies itself away and waits for nothing: wait for the folder to go.
        self.wine.run("C:\\Program Files\\Miv\\Uninstall.exe", "/S")
        d.wait_until(lambda: not os.path.exists(folder), "the program's folder to be removed", timeout=30)
        self.assertIsNone(self.wine.reg_values(ENTRY))
        self.assertIsNone(self.wine.reg_values(OLD_KEY), "the publisher's key is left")
        self.assertFalse(os.path.exists(os.path.dirname(menu)), "the Start-menu entry is left")
        self.assertEqual(self.wine.reg_values(KEY).get("Kurs"), "27", "the user's settings went with the program")

    def test_upgrade_goes_to_the_last_install_s_folder_and_replaces_it(self):
        self.install_older_copy(CYRILLIC_FOLDER)
        self.install()
        self.assertFalse(os.path.exists(self.wine.drive_c("Program Files", "Miv")), "a second copy in Program Files")
        self.assertEqual(self.installed_miv(CYRILLIC_FOLDER), self.shipped_miv(), "miv.exe is still the old one")
        entry = self.wine.reg_values(ENTRY)
        self.assertEqual((entry.get("DisplayVersion"), entry.get("InstallLocation")), (VERSION, CYRILLIC_FOLDER))
        self.assertIsNone(self.wine.reg_values(OLD_KEY), "the older installers' key is left")
        self.uninstall(CYRILLIC_FOLDER)
        # Run in place, the uninstaller cannot remove itself; all else goes.
        self.assertEqual(os.listdir(self.unix_path(CYRILLIC_FOLDER)), ["Uninstall.exe"])

    def test_a_running_miv_fails_the_upgrade_and_the_uninstall_and_keeps_it_whole(self):
        self.install_older_copy(CYRILLIC_FOLDER)
        folder = self.unix_path(CYRILLIC_FOLDER)
        before = sorted(os.path.relpath(os.path.join(root, name), folder)
                        for root, _, names in os.walk(folder) for name in names)
        old = self.installed_miv(CYRILLIC_FOLDER)
        miv = self.start_miv(os.path.join(folder, "miv.exe"))
        for name, run in (("upgrade", lambda: self.install(check=False)),
                          ("uninstall", lambda: self.uninstall(CYRILLIC_FOLDER, check=False))):
            with self.subTest(name):
                self.assertNotEqual(run().returncode, 0, f"the {name} reported success with Miv running")
                after = sorted(os.path.relpath(os.path.join(root, name), folder)
                               for root, _, names in os.walk(folder) for name in names)
                self.assertEqual(after, before)
                self.assertEqual(self.installed_miv(CYRILLIC_FOLDER), old)
                self.assertEqual(self.wine.reg_values(ENTRY).get("DisplayVersion"), "2.6.0.14")
        self.close(miv)
        self.uninstall(CYRILLIC_FOLDER)

    def test_an_interactive_install_asks_to_close_miv_with_retry_and_cancel(self):
        def shown(process):
            out = self.display.tool(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], check=False)
            return [int(wid) for wid in out.split()]

        for answer in ("Escape", "Return"):
            with self.subTest("«Отмена»" if answer == "Escape" else "«Повтор» once Miv is closed"):
                miv = self.start_miv()
                installer = self.display.spawn([WINE, INSTALLER], env=self.wine.env, log="installer.log")
                self.addCleanup(d.stop_process, installer)
                # The box takes the focus, as a box does.
                box = d.wait_until(lambda: self.display.active_window() in shown(installer) and
                                   self.display.active_window(), "the installer's box to ask", timeout=30)
                if answer == "Return":
                    self.close(miv)
                    self.display.tool(["xdotool", "windowactivate", "--sync", str(box)])
                self.display.tool(["xdotool", "key", answer])
                if answer == "Escape":
                    self.assertEqual(installer.wait(timeout=30), 2)
                    self.close(miv)
                else:
                    # The wizard's first page, in place of the box.
                    d.wait_until(lambda: [w for w in shown(installer) if w != box], "the installer's wizard",
                                 timeout=30)
                    d.stop_process(installer)
                self.assertFalse(os.path.exists(self.wine.drive_c("Program Files", "Miv")))

    def test_a_folder_on_a_missing_drive_fails(self):
        result = self.install("/D=Q:\\Miv", check=False)
        self.assertNotEqual(result.returncode, 0, "the install reported success")
        self.assertFalse(os.path.exists(self.wine.drive_c("Program Files", "Miv")), "installed elsewhere")
        self.assertIsNone(self.wine.reg_values(ENTRY))


class PortableTest(WineTestCase):
    def test_the_zip_runs_from_a_folder_of_its_own_and_keeps_its_settings_in_the_registry(self):
        folder = self.wine.drive_c("Портативные программы")
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(folder)
            names = sorted(name.split("/", 1)[1] for name in archive.namelist())
        shipped = sorted(os.path.relpath(os.path.join(root, name), DEPLOY).replace(os.sep, "/")
                         for root, _, files in os.walk(DEPLOY) for name in files)
        self.assertEqual(names, shipped, "the zip is not the deploy folder")
        self.wine.run("reg", "delete", KEY, "/f", check=False)
        miv = self.start_miv(os.path.join(folder, "Miv", "miv.exe"))
        miv.set_field("txtK", "42")
        self.close(miv)
        self.assertEqual((self.wine.reg_values(KEY) or {}).get("Kurs"), "42")


def require_wine():
    missing = [what for what, path in (("Wine", WINE), ("a Wine session (scripts/wine-run.sh --session makes it)", PREFIX),
                                       ("the deploy folder (scripts/windows.sh makes it)", DEPLOY),
                                       ("the installer (scripts/windows.sh makes it)", INSTALLER),
                                       ("the portable zip (scripts/windows.sh makes it)", ZIP),
                                       ("the clipboard's reader (scripts/windows.sh makes it)", CLIPBOARD)) if
               not path or not os.path.exists(path)]
    if missing:
        print(f"Wine end-to-end test cannot run: no {', no '.join(missing)}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    require_wine()
    d.main(WINE)
