"""Miv under dark desktop schemes keeps its own light look: its texts stay as clear as under the default scheme.

The window is shot under Qt's GTK 3 theme with Adwaita's dark variant and under qt6ct with a dark
scheme of the test's own, and under no desktop theme at all. A probe program first shows that each
dark set-up really gives a Qt program dark colours, so that a set-up that did not take cannot pass.
"""

import collections
import os
import subprocess

import mivdriver as d

PROBE = os.environ.get("MIV_E2E_PALETTE_PROBE", "")
DOCS = os.environ.get("MIV_E2E_DOCS", "")

# The texts whose colours the window fixes, each on the tab that shows it, and the part of its box
# where its letters stand (the one-pixel border of the button-like labels left out): left, top,
# width, height in twips, relative to the tab control.
TEXTS = {
    "Label4": (d.MAIN, (615, 1695, 1545, 285)),  # «В рубли >», black on the field colour
    "Label5": (d.MAIN, (2415, 1695, 1545, 285)),  # «< В доллары»
    "Label6": (d.MAIN, (3870, 2430, 420, 150)),  # «Выход», inside its border
    "Label14": (d.INFO, d.TWIPS["Label14"]),  # the homepage link, blue on the page
    "Label12": (d.INFO, (1920, 1440, 2655, 255)),  # the author's name, red on the page
}

# A dark scheme of the test's own, in qt6ct's order of roles: window text, button, light, midlight,
# dark, mid, text, bright text, button text, base, window, shadow, highlight, highlighted text, link,
# visited link, alternate base, no role, tool-tip base, tool-tip text, placeholder text.
DARK_ROLES = ("#ffe0e0e0, #ff3a3a3a, #ff505050, #ff454545, #ff202020, #ff2a2a2a, #ffe0e0e0, #ffffffff, "
              "#ffe0e0e0, #ff1e1e1e, #ff2d2d2d, #ff101010, #ff2a6ab0, #ffffffff, #ff4aa3ff, #ffc080ff, "
              "#ff262626, #ff000000, #ff303030, #ffe0e0e0, #80e0e0e0")


def luminance(rgb):
    """Relative luminance, as the usual contrast ratio defines it."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    red, green, blue = (linear(c) for c in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(a, b):
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def text_contrast(shot, twips):
    """How clearly the text in `twips` stands on its background: the ratio between the background
    (the box's most common colour) and the letters' own colour (the pixel farthest from it)."""
    left, top, width, height = d.px(twips)
    pixels = [shot.pixel(x, y) for y in range(top, top + height) for x in range(left, left + width)]
    background = collections.Counter(pixels).most_common(1)[0][0]
    ink = max(pixels, key=lambda rgb: contrast(rgb, background))
    return contrast(ink, background), background, ink


class DarkDesktopTest(d.MivTestCase):
    def desktop_colours(self, home, env):
        """What the desktop's scheme gives a Qt program that keeps no colours of its own."""
        full_env = {"PATH": d.TOOL_PATH, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_RUNTIME_DIR": os.path.join(home, "runtime"), "DISPLAY": self.display.name,
                    "QT_QPA_PLATFORM": "xcb", "NO_AT_BRIDGE": "1", **env}
        os.makedirs(full_env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        out = subprocess.run([PROBE], env=full_env, capture_output=True, text=True, timeout=d.TOOL_TIMEOUT,
                             check=True).stdout
        return dict(line.split("=", 1) for line in out.split())

    def qt6ct_home(self):
        home = self.new_home()
        folder = os.path.join(home, ".config", "qt6ct")
        os.makedirs(os.path.join(folder, "colors"))
        scheme = os.path.join(folder, "colors", "miv-test-dark.conf")
        with open(scheme, "w") as file:
            file.write("[ColorScheme]\n")
            for group in ("active", "disabled", "inactive"):
                file.write(f"{group}_colors={DARK_ROLES}\n")
        with open(os.path.join(folder, "qt6ct.conf"), "w") as file:
            file.write(f"[Appearance]\ncustom_palette=true\ncolor_scheme_path={scheme}\nstyle=Fusion\n"
                       "standard_dialogs=default\nicon_theme=\n")
        return home

    def shoot(self, name, home, env):
        """Screenshots of the main and information tabs, and how clear each fixed text is on them."""
        miv = self.start_miv(home=home, env=env)
        folder = os.path.join(d.OUTPUT or self.workdir, "darkdesktop")
        os.makedirs(folder, exist_ok=True)
        shots, paths = {}, {}
        for tab in (d.MAIN, d.OPTIONS, d.INFO):
            miv.select_tab(tab)
            miv.park_pointer()
            paths[tab] = os.path.join(folder, f"{name}-{d.TAB_NAMES[tab]}.png")
            shots[tab] = miv.settled_screenshot(paths[tab])
        miv.close_box()
        miv.wait_ended()
        return {text: text_contrast(shots[tab], twips) for text, (tab, twips) in TEXTS.items()}, paths

    def assertSamePixels(self, path, expected):
        differing = self.display.run(["compare", "-metric", "AE", path, expected, "null:"])
        self.assertEqual(differing.stderr.strip(), "0", f"{path} differs from {expected}")

    def test_fixed_texts_stay_as_clear_as_under_the_default_scheme(self):
        if not os.access(PROBE, os.X_OK):
            self.fail(f"no desktop palette probe at '{PROBE}': set MIV_E2E_PALETTE_PROBE")
        default, default_paths = self.shoot("default", self.new_home(), {})

        # The pixels under the default scheme are those of the published screenshots.
        if DOCS:
            for tab, path in default_paths.items():
                with self.subTest(f"{d.TAB_NAMES[tab]} as in docs"):
                    self.assertSamePixels(path, os.path.join(DOCS, f"{d.TAB_NAMES[tab]}.png"))

        # So that the measure finds the letters: black stands out at 8:1 or more, the link's blue on the
        # page at 7:1, the author's red on the page about 3.5:1, by design.
        for text in ("Label4", "Label5", "Label6", "Label14"):
            self.assertGreaterEqual(default[text][0], 7, f"{text} under the default scheme: {default[text]}")
        self.assertGreaterEqual(default["Label12"][0], 3, f"Label12 under the default scheme: {default['Label12']}")

        setups = {
            "gtk3-adwaita-dark": (self.new_home(), {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}),
            "qt6ct-dark": (self.qt6ct_home(), {"QT_QPA_PLATFORMTHEME": "qt6ct"}),
        }
        for name, (home, env) in setups.items():
            with self.subTest(name):
                colours = self.desktop_colours(home, env)
                window = tuple(int(colours["window"][i:i + 2], 16) for i in (1, 3, 5))
                self.assertLess(luminance(window), 0.1,
                                f"{name} gives no dark colours ({colours}): are qt6-gtk-platformtheme and qt6ct "
                                "installed? ./test.sh installs them")
                dark, paths = self.shoot(name, home, env)
                for text, (ratio, background, ink) in dark.items():
                    self.assertGreaterEqual(round(ratio, 1), round(default[text][0], 1),
                                            f"{text} under {name}: {ink} on {background}, {ratio:.1f}:1, "
                                            f"against {default[text][0]:.1f}:1 under the default scheme")
                # Nothing else follows the desktop's scheme either: the window looks as under the default.
                for tab, path in paths.items():
                    self.assertSamePixels(path, default_paths[tab])


if __name__ == "__main__":
    d.main()
