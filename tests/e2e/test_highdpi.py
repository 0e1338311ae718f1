"""The window at twice the scale: double the client size, the same layout. Writes the screenshots of the three tabs."""

import os

import mivdriver as d

# Rendering alone (hinting, antialiasing) keeps each tile of a 2x screenshot within
# about 0.06 of the 1x one; a control moved by four pixels takes its tile past 0.2.
THRESHOLD = 0.12


class HighDpiTest(d.MivTestCase):
    def capture_tabs(self, miv, suffix):
        folder = d.OUTPUT or self.workdir
        os.makedirs(folder, exist_ok=True)
        paths = {}
        for tab in (d.MAIN, d.OPTIONS, d.INFO):
            miv.select_tab(tab)
            miv.park_pointer()
            paths[tab] = os.path.join(folder, f"{d.TAB_NAMES[tab]}{suffix}.png")
            miv.settled_screenshot(paths[tab])
        return paths

    def test_double_scale_doubles_the_window_and_keeps_the_layout(self):
        single = self.start_miv()
        one = self.capture_tabs(single, "")
        single_edges = single.tab_edges
        single.stop()

        double = self.start_miv(scale=2)
        doubled = tuple(2 * size for size in d.CLIENT_SIZE)
        self.assertEqual(double.size(), doubled)
        self.assertEqual(double.normal_hints(), {"minimum": doubled, "maximum": doubled})
        two = self.capture_tabs(double, "@2x")
        # tab_edges are in 1x units, so the row of tabs must come out where it did at 1x.
        for edge, single_edge in zip(double.tab_edges, single_edges):
            self.assertAlmostEqual(edge, single_edge, delta=1)

        display = self.display
        for tab in (d.MAIN, d.OPTIONS, d.INFO):
            with self.subTest(d.TAB_NAMES[tab]):
                difference = d.layout_difference(display, two[tab], one[tab])
                self.assertLess(difference, THRESHOLD, f"{two[tab]} is not laid out as {one[tab]}")

        # The threshold tells layouts apart: this tab moved by three pixels, or another tab, lies above it.
        shifted = os.path.join(self.workdir, "shifted.png")
        display.tool(["convert", one[d.MAIN], "-roll", "+3+0", shifted])
        self.assertGreater(d.layout_difference(display, shifted, one[d.MAIN]), THRESHOLD)
        self.assertGreater(d.layout_difference(display, two[d.MAIN], one[d.OPTIONS]), THRESHOLD)


if __name__ == "__main__":
    d.main()
