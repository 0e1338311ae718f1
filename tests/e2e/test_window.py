"""The window as the window system and a user see it: title, size, hints, tabs, focus order, typing limits."""

import re

import mivdriver as d

MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 8, 16
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 32, 64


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
