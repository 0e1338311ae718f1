"""The window at twice the scale: double the client size, the same layout. Writes the screenshots of the three tabs.
At fractional scales the self-sizing labels still hold their captions."""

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

    def test_fractional_scales_keep_the_exit_caption_inside_its_frame(self):
        for scale in (1.25, 1.75):
            with self.subTest(scale=scale):
                miv = self.start_miv(scale=scale)
                miv.park_pointer()
                shot = miv.settled_screenshot(os.path.join(self.workdir, f"main@{scale}x.png"))
                # The label is the one white patch in the band of the tabs right of them: its
                # frame is the lines of it that are dark nearly all along.
                left, top = int(d.EXIT_LABEL_LEFT * scale) - 4, int(d.EXIT_LABEL_TOP * scale) - 4
                right, bottom = int(d.TAB_CONTROL_SIZE[0] * scale), int(d.TAB_CONTROL_SIZE[1] * scale)
                white = [(x, y) for y in range(top, bottom) for x in range(left, right)
                         if shot.pixel(x, y) == (255, 255, 255)]
                self.assertTrue(white, "no Exit label found")
                x0, x1 = min(x for x, _ in white), max(x for x, _ in white)
                y0, y1 = min(y for _, y in white), max(y for _, y in white)

                def dark(x, y):
                    return sum(shot.pixel(x, y)) < 3 * 160

                columns = [x for x in range(x0, x1 + 1) if sum(dark(x, y) for y in range(y0, y1 + 1)) > 0.8 * (y1 - y0)]
                rows = [y for y in range(y0, y1 + 1) if sum(dark(x, y) for x in range(x0, x1 + 1)) > 0.8 * (x1 - x0)]
                frame_left, frame_top = columns[0], rows[0]
                frame_right = next(x for x in columns if x > (x0 + x1) / 2)
                frame_bottom = next(y for y in rows if y > (y0 + y1) / 2)
                self.assertGreater((frame_right - frame_left, frame_bottom - frame_top), (20 * scale, 8 * scale))
                # Letters that run into the frame cross the last column or row inside it.
                edge = [(frame_right - 1, y) for y in range(frame_top + 1, frame_bottom)]
                edge += [(x, frame_bottom - 1) for x in range(frame_left + 1, frame_right)]
                self.assertEqual([p for p in edge if dark(*p)], [], f"«Выход» reaches its frame at {scale}x")
                miv.stop()


if __name__ == "__main__":
    d.main()
