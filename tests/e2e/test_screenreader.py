"""A screen reader reads and works Miv over the AT-SPI bus, as Orca does, with no mouse."""

import os
import re
import stat

import atspibus
import mivdriver as d
import test_browser

HINT = "Дробную часть отеляйте запятой."
MSIE_ELSEWHERE = "Установлен не в C:\\Program Files\\Internet Explorer, а в"
OTHER_BROWSER = "Другой броузер, EXE расположен в"

# What shows on each tab, in the order a screen reader walks it: role as the
# reader says it, and name (or a pattern of it).
TABS = {
    d.MAIN: ("Главная", [
        ("label", "Курс:"), ("label", "Баксов:"), ("label", "Рублев:"),
        ("push button", "В рубли >"), ("push button", "< В доллары"), ("push button", "Выход"),
        ("label", "Miv"), ("label", "kv's"), ("label", HINT),
        ("text", "Курс"), ("text", "Баксов"), ("text", "Рублев"),
    ]),
    d.OPTIONS: ("Опции", [
        ("check box", "Звуковой сигнал после выполнения операции."),
        ("radio button", "Броузер MSIE 4.0 или выше"),
        ("check box", MSIE_ELSEWHERE + ":"), ("text", MSIE_ELSEWHERE),
        ("radio button", OTHER_BROWSER + ":"), ("text", OTHER_BROWSER),
    ]),
    d.INFO: ("Информация", [
        ("label", re.compile(r"Версия \d+\.\d+\.\d+")), ("label", "kv's Miv"),
        ("label", "Программа для пересчета рублей в доллары и обратно."), ("label", "Автор:"),
        ("label", "Kir Vetrov"), ("label", "Написано на C++ с библиотекой Qt 6"),
        ("link", d.HOMEPAGE), ("image", "kv's Miv"),
    ]),
}
# The frame of tabs around them, which a reader announces on its own.
FRAME_ROLES = {"frame", "filler", "page tab list", "page tab"}


class ScreenReaderTest(atspibus.ScreenReaderTestCase):
    def start(self, home=None):
        miv = d.Miv(self.display, home or self.new_home(), env=self.bus.environment())
        self.addCleanup(miv.stop)
        miv.start()
        return miv, self.reader.application(miv.process.pid)

    def control(self, app, role, name):
        return self.reader.find(app, role, name)

    def select_tab(self, app, tab):
        caption = TABS[tab][0]
        self.reader.act(self.control(app, "page tab", caption), "Press")
        # The row of tabs is named by the selected one: Qt 6.4 marks no tab "selected".
        row = next(a for a in self.reader.descendants(app) if a.get_role_name() == "page tab list")
        d.wait_until(lambda: row.get_name() == caption, f"the tab {caption} to be selected",
                     on_timeout=lambda: f": the row of tabs reads {row.get_name()!r}")

    def controls_shown(self, app):
        return [(role, name) for role, name in self.reader.shown(app) if role not in FRAME_ROLES]

    def test_each_tab_reads_every_control_by_name_and_role(self):
        miv, app = self.start()
        self.assertEqual((app.get_role_name(), app.get_name()), ("application", "Miv"))
        window = app.get_child_at_index(0)
        self.assertEqual((app.get_child_count(), window.get_role_name(), window.get_name()), (1, "frame", "Miv"))
        self.assertEqual([name for _, name in self.reader.shown(app, {"page tab"})],
                         [caption for caption, _ in TABS.values()])
        for tab in (d.OPTIONS, d.INFO, d.MAIN):
            caption, expected = TABS[tab]
            with self.subTest(caption):
                self.select_tab(app, tab)

                def matches():
                    shown = self.controls_shown(app)
                    return len(shown) == len(expected) and all(
                        role == want_role and (want.fullmatch(name) if isinstance(want, re.Pattern) else name == want)
                        for (role, name), (want_role, want) in zip(shown, expected))

                d.wait_until(matches, f"the controls of {caption}",
                             on_timeout=lambda: f": shown {self.controls_shown(app)}")
                # The reader's command and the screen agree on which tab is up.
                self.assertEqual(miv.shown_tab(), tab)

    def test_what_a_control_says_besides_its_name(self):
        _, app = self.start()
        reader = self.reader
        rows = [
            ("rate field is labelled by its caption", "text", "Курс", reader.labelled_by, ["Курс:"]),
            ("dollar field is labelled by its caption", "text", "Баксов", reader.labelled_by, ["Баксов:"]),
            ("ruble field is labelled by its caption", "text", "Рублев", reader.labelled_by, ["Рублев:"]),
            ("rate field tells how to type a fraction", "text", "Курс", lambda a: a.get_description(), HINT),
            ("the picture is described", "image", "kv's Miv", lambda a: a.get_description(),
             "Программа для пересчета рублей в доллары и обратно."),
            ("to rubles can be pressed", "push button", "В рубли >", reader.actions, ["Press"]),
            ("exit can be pressed", "push button", "Выход", reader.actions, ["Press"]),
            ("the link can be pressed", "link", d.HOMEPAGE, reader.actions, ["Press"]),
            ("the beep is on", "check box", "Звуковой сигнал после выполнения операции.",
             lambda a: "checked" in reader.states(a), True),
            ("MSIE is chosen", "radio button", "Броузер MSIE 4.0 или выше",
             lambda a: "checked" in reader.states(a), True),
            ("another browser is not", "radio button", OTHER_BROWSER + ":",
             lambda a: "checked" in reader.states(a), False),
            ("an unchosen path is unavailable", "text", OTHER_BROWSER, lambda a: "enabled" in reader.states(a), False),
        ]
        for name, role, control, read, expected in rows:
            with self.subTest(name):
                self.assertEqual(read(self.control(app, role, control)), expected)

    def test_press_on_to_rubles_converts_what_was_typed(self):
        miv, app = self.start()
        reader = self.reader
        rate, dollars, rubles = (self.control(app, "text", name) for name in ("Курс", "Баксов", "Рублев"))
        reader.set_text(rate, f"25{d.decimal_separator()}5")
        # The amount is typed, as the user would, into the field the reader moved the focus to.
        reader.focus(dollars)
        miv.key("ctrl+a")
        miv.type("4")
        d.wait_until(lambda: reader.text(dollars) == "4", "the typed amount to reach the field")
        reader.act(self.control(app, "push button", "В рубли >"), "Press")
        d.wait_until(lambda: reader.text(rubles) == "102", "the rubles to be worked out",
                     on_timeout=lambda: f": «Рублев» reads {reader.text(rubles)!r}")
        # What the reader heard is what the window shows.
        self.assertEqual(miv.read_field("txtR"), "102")

    def test_press_on_the_link_starts_the_browser_chosen_through_the_reader(self):
        home = self.new_home()
        browser = os.path.join(home, "browser.sh")
        record = os.path.join(home, "browser-calls.txt")
        with open(browser, "w") as file:
            file.write(test_browser.STAND_IN.format(record=record))
        os.chmod(browser, stat.S_IRWXU)

        miv, app = self.start(home)
        reader = self.reader
        self.select_tab(app, d.OPTIONS)
        reader.act(self.control(app, "radio button", OTHER_BROWSER + ":"), "Toggle")
        path = self.control(app, "text", OTHER_BROWSER)
        d.wait_until(lambda: "enabled" in reader.states(path), "the path of another browser to become available")
        reader.set_text(path, browser)
        self.select_tab(app, d.INFO)
        reader.act(self.control(app, "link", d.HOMEPAGE), "Press")
        d.wait_until(lambda: os.path.exists(record), "the stand-in browser to be started", on_timeout=miv._diagnose)
        with open(record) as file:
            self.assertEqual(file.read().splitlines(), ["1", "http://" + d.HOMEPAGE])

        self.select_tab(app, d.MAIN)
        reader.act(self.control(app, "push button", "Выход"), "Press")
        self.assertEqual(miv.wait_ended(), 0, miv.output())
        startup = miv.settings()["Startup"]
        self.assertEqual((startup["Browser"], startup["BPath"]), ("2", browser))


if __name__ == "__main__":
    atspibus.require_components()
    d.main()
