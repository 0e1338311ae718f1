"""The homepage link on "Информация" starts the browser chosen on "Опции"; a path that cannot start gives a box.

The standard choice, MSIE at its standard place, opens the desktop's default browser here: Qt 6.4 on X11
runs the first xdg-open on PATH, whatever the desktop (only a Flatpak or Snap sandbox goes through the
portal instead), so a stand-in xdg-open first on PATH sees the call, and a PATH with neither it nor any
browser Qt knows by name leaves the desktop without one.
"""

import os
import stat

import mivdriver as d

STAND_IN = """#!/bin/sh
# Stands in for a web browser: records how it was called, then ends.
{{ echo "$#"; for argument in "$@"; do echo "$argument"; done; }} > '{record}.part'
mv '{record}.part' '{record}'
"""


class BrowserTest(d.MivTestCase):
    def stand_in(self, home, folder, name):
        """A stand-in program home/folder/name, and the file it records its call in."""
        folder = os.path.join(home, folder)
        os.makedirs(folder)
        path = os.path.join(folder, name)
        record = os.path.join(home, name + "-calls.txt")
        with open(path, "w") as file:
            file.write(STAND_IN.format(record=record))
        os.chmod(path, stat.S_IRWXU)
        return path, record

    def stand_in_browser(self, home):
        # A folder with spaces: the path heads the command line unquoted and must still start.
        return self.stand_in(home, "stand in browser", "browser.sh")

    def start_with_path(self, home, search_path):
        miv = d.Miv(self.display, home)
        miv.extra_env = {"PATH": search_path}
        self.addCleanup(miv.stop)
        return miv.start()

    def choose_path(self, miv, panel, path):
        miv.select_tab(d.OPTIONS)
        if panel == "Text2":
            miv.click_mark("Option2")
        else:
            miv.click_mark("Check2")
        miv.set_field(panel, path)
        self.assertEqual(miv.read_field(panel), path)

    def click_link(self, miv):
        miv.select_tab(d.INFO)
        miv.click_control("Label14")

    def wait_for_call(self, miv, record):
        d.wait_until(lambda: os.path.exists(record), "the stand-in browser to be started", on_timeout=miv._diagnose)
        with open(record) as file:
            calls = file.read().splitlines()
        os.remove(record)
        return calls

    def test_link_starts_the_chosen_browser_and_the_choice_survives_a_restart(self):
        rows = [
            ("another browser at the path in Text2", "Text2", "2"),
            ("MSIE installed elsewhere, at the path in Text1", "Text1", "1"),
            ("the standard browser, which is the desktop's default here", None, "0"),
        ]
        for name, panel, choice in rows:
            with self.subTest(name):
                home = self.new_home()
                search_path = d.TOOL_PATH
                if panel:
                    browser, record = self.stand_in_browser(home)
                    stored = browser
                else:
                    # Qt splits the command it runs at spaces: the folder has none.
                    xdg_open, record = self.stand_in(home, "bin", "xdg-open")
                    search_path = os.path.dirname(xdg_open) + ":" + search_path
                    stored = None
                miv = self.start_with_path(home, search_path)
                if panel:
                    self.choose_path(miv, panel, browser)
                self.click_link(miv)
                self.assertEqual(self.wait_for_call(miv, record), ["1", "http://" + d.HOMEPAGE])
                self.assertEqual(miv.other_windows(), [], "a successful start shows nothing")

                miv.close_box()
                self.assertEqual(miv.wait_ended(), 0, miv.output())
                if panel:
                    startup = miv.settings()["Startup"]
                    self.assertEqual((startup["Browser"], startup["BPath"]), (choice, stored))
                else:
                    # The standard browser is the initial choice: nothing changed, so nothing is stored.
                    self.assertFalse(os.path.exists(miv.settings_path))

                again = self.start_with_path(home, search_path)
                self.click_link(again)
                self.assertEqual(self.wait_for_call(again, record), ["1", "http://" + d.HOMEPAGE])

    def test_no_default_browser_gives_box_titled_miv(self):
        home = self.new_home()
        # Neither xdg-open nor any browser that Qt looks for by name.
        empty = os.path.join(home, "empty")
        os.makedirs(empty)
        miv = self.start_with_path(home, empty)
        self.click_link(miv)
        miv.dismiss_box("Miv")
        self.assertEqual(miv.process.poll(), None, "miv goes on after the box")

    def test_browser_that_cannot_start_gives_box_titled_miv(self):
        home = self.new_home()
        missing = os.path.join(home, "no such browser")
        miv = self.start_miv(home)
        self.choose_path(miv, "Text2", missing)
        self.click_link(miv)
        miv.dismiss_box("Miv")
        # The user can correct the path: it is still there.
        miv.select_tab(d.OPTIONS)
        self.assertEqual(miv.read_field("Text2"), missing)


if __name__ == "__main__":
    d.main()
