"""The window as the window system and a user see it: title, size, hints, tabs, focus order, typing limits."""

import os
import re
import subprocess

import mivdriver as d

MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 8, 16
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 32, 64

# The system's fonts without Liberation, as on a machine that has only DejaVu for the named faces.
NO_LIBERATION = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/Liberation*</glob><glob>*/liberation*</glob></rejectfont></selectfont>
</fontconfig>
"""

# Each fixed caption's box in twips (left, top, width, height), by tab; the
# edges of it that no neighbour's box shares, right (r), top (t) and bottom (b);
# and how far in from the box its contents start (the button-like labels' frame).
CAPTIONS = {
    d.MAIN: {"Label1": (1800, 120, 1215, 375, "t", 0), "Label2": (600, 840, 1215, 255, "rt", 0),
             "Label3": (2400, 840, 1815, 255, "rt", 0), "Label4": (600, 1680, 1575, 315, "rtb", 1),
             "Label5": (2400, 1680, 1575, 315, "rtb", 1), "Label7": (480, 120, 975, 615, "rtb", 0),
             "Label8": (120, 120, 285, 195, "rt", 0)},
    d.OPTIONS: {"Check1": (120, 240, 4455, 255, "rt", 0), "Option1": (120, 600, 4455, 255, "rt", 0),
                "Check2": (240, 840, 4380, 255, "rt", 0), "Option2": (120, 1440, 4455, 255, "rt", 0)},
    d.INFO: {"lblVer": (240, 1920, 1455, 255, "rtb", 0), "Label9": (2040, 120, 2535, 495, "rtb", 0),
             "Label10": (1920, 720, 2655, 375, "rtb", 0), "Label11": (2040, 1200, 2415, 255, "rtb", 0),
             "Label12": (1920, 1440, 2655, 255, "rt", 0), "Label13": (1920, 2040, 2655, 150, "rb", 0),
             "Label14": (2160, 1800, 2175, 255, "rt", 0)},
}

# The captions whose last letter is a colon, which shows as two separate dots.
ENDS_IN_A_COLON = ("Label1", "Label2", "Label3", "Check2", "Option2")


class WindowTest(d.MivTestCase):
    def test_title_size_and_fixed_size_hints(self):
        miv = self.start_miv()
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Miv"', miv.property("_NET_WM_NAME"))
        self.assertEqual(miv.size(), d.CLIENT_SIZE)
        hints = miv.normal_hints()
        self.assertEqual(hints["minimum"], d.CLIENT_SIZE)
        self.assertEqual(hints["maximum"], d.CLIENT_SIZE)

        # What the title bar may offer: the window asks for no minimise and no maximise button.
        flags, functions, decorations = (int(v, 16) for v in re.findall(
            r"0x[0-9a-f]+", miv.property("_MOTIF_WM_HINTS").split("=", 1)[1])[:3])
        self.assertTrue(flags & MWM_HINTS_DECORATIONS and not decorations & MWM_DECOR_ALL, hex(decorations))
        self.assertFalse(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), hex(decorations))
        self.assertTrue(flags & MWM_HINTS_FUNCTIONS and not functions & MWM_FUNC_ALL, hex(functions))
        self.assertFalse(functions & MWM_FUNC_MAXIMIZE, hex(functions))

        allowed = miv.property("_NET_WM_ALLOWED_ACTIONS")
        for action in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"):
            self.assertNotIn(action, allowed)

    def test_captions_whole_without_liberation(self):
        config = os.path.join(self.workdir, "no-liberation.conf")
        with open(config, "w", encoding="utf-8") as file:
            file.write(NO_LIBERATION)
        fonts = {"FONTCONFIG_FILE": config}

        def fontconfig(*argv, hidden=True):
            env = {"PATH": d.TOOL_PATH, "HOME": self.workdir, **(fonts if hidden else {})}
            return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=d.TOOL_TIMEOUT,
                                  check=True).stdout

        # The config hides Liberation, which the machine has: no face of it is left, and Arial is shown in another.
        self.assertIn("iberation", fontconfig("fc-list", "--format", "%{file}\n", hidden=False))
        self.assertNotIn("iberation", fontconfig("fc-list", "--format", "%{file}\n"))
        self.assertNotIn("Liberation", fontconfig("fc-match", "--format", "%{family}", "Arial"))
        folder = d.OUTPUT or self.workdir
        os.makedirs(folder, exist_ok=True)
        designed = self.caption_ink(self.start_miv(), os.path.join(self.workdir, "{tab}-designed.png"))
        stand_in = self.caption_ink(self.start_miv(env=fonts), os.path.join(folder, "{tab}-without-liberation.png"))
        for name, (edge_ink, width, last_runs) in stand_in.items():
            with self.subTest(name):
                # A caption cut by its box leaves its letters' ink on the box's last lines;
                # one whose words wrapped out of the box is much narrower than designed;
                # one that ends in a colon shows its two dots last.
                self.assertEqual(edge_ink, [], f"{name}'s caption reaches the edge of its box")
                self.assertGreater(width, 0.75 * designed[name][1], f"{name}'s caption lost letters")
                if name in ENDS_IN_A_COLON:
                    self.assertEqual((designed[name][2], last_runs), (2, 2), f"{name}'s caption lost its end")

    def caption_ink(self, miv, path):
        """For each fixed caption: the ink on the edges of its box that it may not reach, its ink's width,
        and the number of separate runs of rows that its last letter's ink makes."""
        found = {}
        for tab, captions in CAPTIONS.items():
            miv.select_tab(tab)
            miv.park_pointer()
            shot = miv.settled_screenshot(path.format(tab=d.TAB_NAMES[tab]))
            for name, (left, top, width, height, edges, frame) in captions.items():
                x0, y0, right, bottom = d.px((left, top, left + width, top + height))
                x0, y0, x1, y1 = x0 + frame, y0 + frame, right - 1 - frame, bottom - 1 - frame
                background = shot.pixel(x1, y1 - 1)
                lines = {"r": [(x1, y) for y in range(y0 + 1, y1)],
                         "t": [(x, y0) for x in range(x0, x1)], "b": [(x, y1) for x in range(x0, x1)]}
                edge_ink = [(x, y) for edge in edges for x, y in lines[edge] if d.is_ink(shot.pixel(x, y), background)]
                inked = {x: [y for y in range(y0 + 1, y1) if d.is_ink(shot.pixel(x, y), background)]
                         for x in range(x0, x1 + 1)}
                columns = [x for x, rows in inked.items() if rows]
                # The caption's last letter: the columns of ink after the last blank one.
                last = columns[-1:] if columns else []
                while last and inked.get(last[0] - 1):
                    last.insert(0, last[0] - 1)
                rows = sorted({y for x in last for y in inked[x]})
                runs = 1 + sum(1 for a, b in zip(rows, rows[1:]) if b > a + 1) if rows else 0
                found[name] = (edge_ink, columns[-1] - columns[0] + 1 if columns else 0, runs)
        miv.stop()
        return found

    def test_cannot_be_maximised_or_resized(self):
        miv = self.start_miv()
        wid = hex(miv.wid)
        miv.display.tool(["wmctrl", "-i", "-r", wid, "-b", "add,maximized_vert,maximized_horz"])
        miv.display.tool(["xdotool", "windowsize", str(miv.wid), "600", "400"])
        # The window manager handles requests in order: once it has made the window
        # stay on top, it has dealt with the two requests before.
        miv.display.tool(["wmctrl", "-i", "-r", wid, "-b", "add,above"])
        d.wait_until(lambda: "_NET_WM_STATE_ABOVE" in miv.property("_NET_WM_STATE"), "the window manager")
        self.assertNotIn("MAXIMIZED", miv.property("_NET_WM_STATE"))
        self.assertEqual(miv.size(), d.CLIENT_SIZE)

    def test_first_start_shows_initial_texts_and_typing_limits(self):
        miv = self.start_miv()
        self.assertEqual([miv.read_field(name) for name in ("txtK", "txtS", "txtR")], ["25", "100", "100"])
        rows = [
            ("rate field keeps 5 of 7 typed characters", "txtK", "1234567", "12345"),
            ("dollar field keeps 9 of 11 typed characters", "txtS", "12345678901", "123456789"),
            ("ruble field keeps 9 of 11 typed characters", "txtR", "98765432109", "987654321"),
        ]
        for name, field, typed, kept in rows:
            with self.subTest(name):
                miv.set_field(field, typed)
                self.assertEqual(miv.read_field(field), kept)

    def test_tab_key_cycles_tab_control_and_three_fields(self):
        miv = self.start_miv()
        # The focus starts on the tab control. A field that the Tab key enters has its
        # text selected, so a digit typed there replaces it; the tab control ignores digits.
        miv.key("Tab", "7", "Tab", "8", "Tab", "9", "Tab", "5", "Tab", "6")
        self.assertEqual([miv.read_field(name) for name in ("txtK", "txtS", "txtR")], ["6", "8", "9"])
        # Reading left the focus in txtR. Backwards once round: txtS, txtK, the tab control, txtR.
        miv.key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "4")
        self.assertEqual([miv.read_field(name) for name in ("txtK", "txtS", "txtR")], ["6", "8", "4"])

    def test_tab_captions_switch_tabs(self):
        miv = self.start_miv()
        self.assertEqual(miv.shown_tab(), d.MAIN)
        self.assertTrue(miv.exit_label_shown())
        miv.tab_centres()
        left, *_, right = miv.tab_edges
        # Side by side from the left end, each as wide as its caption: not stretched to the Exit label.
        self.assertEqual(left, 0)
        self.assertLess(right, d.EXIT_LABEL_LEFT)
        for tab in (d.OPTIONS, d.INFO, d.MAIN, d.INFO, d.OPTIONS, d.MAIN):
            with self.subTest(f"to {d.TAB_NAMES[tab]}"):
                miv.select_tab(tab)
                self.assertEqual(miv.exit_label_shown(), tab == d.MAIN)

    def test_right_to_left_language_keeps_the_layout(self):
        # Under a right-to-left language the window stays left to right: the
        # tabs read from the left and the check boxes' marks stand at the left.
        miv = d.Miv(self.display, self.new_home(), locale="he_IL.UTF-8")
        self.addCleanup(miv.stop)
        miv.start()
        miv.tab_centres()
        self.assertEqual(miv.tab_edges[0], 0)
        # select_tab waits for the tab's own mark: the rightmost caption must show «Информация»,
        # and the middle one «Опции» with Check1's box at the left end of its row.
        miv.select_tab(d.INFO)
        miv.select_tab(d.OPTIONS)

    def test_pointer_feedback_follows_a_held_button(self):
        # With a button held, the colours follow the pointer as they do without one.
        miv = self.start_miv()

        def blue_in(name):
            left, top, width, height = d.px(d.TWIPS[name])
            return miv.screenshot().count((left + 2, top + 2, left + width - 2, top + height - 2), d.is_link_blue)

        def move_to(name):
            x, y = miv.centre(name)
            self.display.tool(["xdotool", "mousemove", "--window", str(miv.wid), str(x), str(y)])

        move_to("Label4")
        self.display.tool(["xdotool", "mousedown", "1"])
        try:
            move_to("Label5")
            d.wait_until(lambda: blue_in("Label5") > 20, "«< В доллары» to turn blue under the held button")
            self.assertEqual(blue_in("Label4"), 0)
        finally:
            self.display.tool(["xdotool", "mouseup", "1"])


if __name__ == "__main__":
    d.main()
