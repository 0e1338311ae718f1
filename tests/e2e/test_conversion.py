"""The converter on "Главная", in the locale the suite runs under: results read back, the input-error box, the stored rate."""

import mivdriver as d

SEP = d.decimal_separator()


def n(text):
    """A number text as this locale writes it: "2,5" under a comma locale, "2.5" under a point locale."""
    return text.replace(",", SEP)


TO_RUBLES, TO_DOLLARS = "Label4", "Label5"


class ConversionTest(d.MivTestCase):
    def test_conversion_each_way(self):
        miv = self.start_miv()
        # The rules' cases are the unit tests'; here each way once, typed and read in the locale.
        # name, rate, dollars, rubles, label clicked, field written, its expected text
        rows = [
            ("fraction in the result to dollars", "4", "1", "10", TO_DOLLARS, "txtS", n("2,5")),
            ("fractions in rate and amount to rubles", n("1,5"), n("2,5"), "1", TO_RUBLES, "txtR", n("3,75")),
        ]
        for name, rate, dollars, rubles, label, written, expected in rows:
            with self.subTest(name):
                miv.fill_converter(rate, dollars, rubles)
                miv.click_control(label)
                before = dict(zip(d.CONVERTER_FIELDS, (rate, dollars, rubles)))
                self.assertEqual(miv.read_converter(), {**before, written: expected})

    def test_input_error_box_then_fields_read_000(self):
        miv = self.start_miv()
        rows = [
            ("letters in the dollar field", "25", "abc", "100", TO_RUBLES),
            ("zero rate to dollars", "0", "100", "100", TO_DOLLARS),
            # A grouped amount is no number, under a point locale as under a comma one.
            ("grouped amount", "25", "2,500" if SEP == "." else "2 500", "100", TO_RUBLES),
        ]
        for name, rate, dollars, rubles, label in rows:
            with self.subTest(name):
                miv.fill_converter(rate, dollars, rubles)
                miv.click_control(label)
                miv.dismiss_box("Ошибка")
                self.assertEqual(miv.read_converter(), dict.fromkeys(d.CONVERTER_FIELDS, "000"))

    def test_pasted_result_past_the_limit_is_refused(self):
        # A paste longer than the typing limit is refused whole, never cut to the limit.
        miv = self.start_miv()
        miv.set_field("txtK", "25")
        miv.set_field("txtS", "999999999")
        miv.click_control(TO_RUBLES)
        self.assertEqual(miv.read_field("txtR"), "24999999975")  # and on the clipboard now
        miv.click_control("txtS")
        miv.key("ctrl+a", "ctrl+v")
        self.assertEqual(miv.read_field("txtS"), "999999999")

    def test_restart_shows_stored_rate_in_normalised_form(self):
        typed, shown = n("02,50"), n("2,5")
        home = self.new_home()
        miv = self.start_miv(home)
        miv.set_field("txtK", typed)
        miv.click_exit_label()
        self.assertEqual(miv.wait_ended(), 0)
        self.assertEqual(miv.settings()["Startup"]["Kurs"], typed)

        again = self.start_miv(home)
        self.assertEqual(again.read_field("txtK"), shown)


if __name__ == "__main__":
    d.main()
