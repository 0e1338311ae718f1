"""Every way of closing the window saves the settings to the file on disk, and the program ends."""

import os
import signal

import mivdriver as d


class ClosingTest(d.MivTestCase):
    def test_each_way_of_closing_saves_the_four_settings(self):
        rate = "31" + d.decimal_separator() + "25"
        # name, how, the exit status: Qt itself ends the program with 1 when its display is gone.
        rows = [
            ("the Exit label", lambda miv: miv.click_exit_label(), 0),
            ("the close box", lambda miv: miv.close_box(), 0),
            ("the window manager's close keystroke", lambda miv: miv.key("alt+F4"), 0),
            ("SIGTERM", lambda miv: os.kill(miv.process.pid, signal.SIGTERM), 0),
            # The X server drops the program's connection, as when the server ends or a remote display goes.
            ("a broken display connection", lambda miv: miv.display.tool(["xdotool", "windowkill", str(miv.wid)]), 1),
        ]
        for name, close, status in rows:
            with self.subTest(name):
                miv = self.start_miv()
                self.assertFalse(os.path.exists(miv.settings_path), "a first run finds no settings")
                # A change made in this run shows that the file was written at this close.
                miv.set_field("txtK", rate)
                # Read back through the program: a signal is not queued behind the keys
                # as the clicks and the window manager's messages are, and could be
                # handled before the last of them.
                self.assertEqual(miv.read_field("txtK"), rate)
                close(miv)
                self.assertEqual(miv.wait_ended(), status, miv.output())
                # Only what the user changed is stored.
                self.assertEqual(miv.settings(), {"Startup": {"Kurs": rate}})

    def test_exit_label_closes_only_from_main_tab(self):
        miv = self.start_miv()
        miv.select_tab(d.INFO)
        miv.click_exit_label()
        # Had that click closed the window, the tab could not be selected again.
        miv.select_tab(d.MAIN)
        self.assertIsNone(miv.process.poll())
        miv.click_exit_label()
        self.assertEqual(miv.wait_ended(), 0, miv.output())
        # Nothing was changed, so the close stored nothing.
        self.assertFalse(os.path.exists(miv.settings_path))


if __name__ == "__main__":
    d.main()
