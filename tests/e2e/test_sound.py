"""The completion beep heard: the desktop's event sound reaches a sound server of the test's own
after a successful conversion with «Звуковой сигнал после выполнения операции.» checked, and only then."""

import array
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

import mivdriver as d

TOOLS = ("pulseaudio", "pactl", "parec")
LIBRARIES = ("/usr/lib/*/libcanberra.so.0", "/usr/lib/*/libcanberra-0.30/libcanberra-pulse.so",
             "/usr/share/sounds/freedesktop/stereo/complete.oga")
APP_ID = os.environ.get("MIV_E2E_APP_ID", "")

# The sink mixes, and the recording keeps, 16-bit mono samples at this rate: plenty to tell a sound from none.
RATE = 8000
# A sample this far from zero is sound; a null sink with nothing playing gives exact zeros.
LOUD = 1000
# Silence this long ends one sound; the theme's sounds have no pause as long inside them.
GAP = RATE * 3 // 10


def require_sound():
    missing = [tool for tool in TOOLS if not shutil.which(tool, path=d.TOOL_PATH)]
    missing += [pattern for pattern in LIBRARIES if not glob.glob(pattern)]
    if missing:
        print(f"sound test skipped: missing {' '.join(missing)} (./test.sh installs them)", file=sys.stderr)
        sys.exit(d.SKIP)


class SoundServer:
    """A PulseAudio of the test's own with one null sink, its socket in a runtime folder of its own."""

    def __init__(self, display):
        self.display = display
        self.folder = tempfile.mkdtemp(prefix="pulse-", dir=display.workdir)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, mode=0o700)
        self.server = "unix:" + os.path.join(runtime, "native")
        self.env = {"HOME": self.folder, "XDG_RUNTIME_DIR": runtime, "PULSE_SERVER": self.server}

    def start(self):
        # -n: no default.pa, so nothing but these two modules; no cards, no other clients.
        self.process = self.display.spawn(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", f"--load=module-null-sink sink_name=miv rate={RATE} channels=1",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.server[len('unix:'):]}"],
            env=self.env, log="pulseaudio.log", with_display=False)

        def answers():
            if self.process.poll() is not None:
                raise AssertionError(f"pulseaudio ended at start: {self.display.log('pulseaudio.log')}")
            return self.pactl("info", check=False).returncode == 0

        d.wait_until(answers, "pulseaudio to answer")
        return self

    def pactl(self, *args, check=True):
        result = subprocess.run(["pactl", *args], env={"PATH": d.TOOL_PATH, **self.env}, capture_output=True,
                                text=True, timeout=d.TOOL_TIMEOUT)
        if check and result.returncode != 0:
            raise AssertionError(f"pactl {' '.join(args)} failed: {result.stderr}")
        return result

    def clients(self, pid):
        """The properties of each client that the process `pid` has on the server, by client index."""
        clients = {}
        for block in re.split(r"\n(?=Client #)", self.pactl("list", "clients").stdout):
            index = re.match(r"Client #(\d+)", block)
            properties = dict(re.findall(r'^\s+([\w.]+) = "(.*)"$', block, re.M))
            if index and properties.get("application.process.id") == str(pid):
                clients[int(index.group(1))] = properties
        return clients

    def record(self):
        return Recording(self)


class Recording:
    """The null sink's monitor, written to a file as it comes, read as sounds separated by silence."""

    def __init__(self, server):
        self.server = server
        self.path = os.path.join(server.folder, f"record-{uuid.uuid4().hex[:8]}.raw")
        self.process = server.display.spawn(
            ["parec", "--device=miv.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1",
             "--latency-msec=20", self.path], env=server.env, log="parec.log", with_display=False)
        # The monitor gives samples, zeros at least, as soon as the recording runs.
        d.wait_until(lambda: self.samples(), "the recording to begin",
                     on_timeout=lambda: ": " + server.display.log("parec.log"))

    def samples(self):
        try:
            with open(self.path, "rb") as file:
                data = file.read()
        except FileNotFoundError:
            return array.array("h")
        samples = array.array("h")
        samples.frombytes(data[:len(data) // 2 * 2])
        return samples

    def sounds(self):
        """The sounds heard so far, as (first, last) sample positions, and whether the last has ended."""
        samples = self.samples()
        sounds = []
        for position, sample in enumerate(samples):
            if abs(sample) < LOUD:
                continue
            if sounds and position - sounds[-1][1] < GAP:
                sounds[-1][1] = position
            else:
                sounds.append([position, position])
        ended = not sounds or len(samples) - sounds[-1][1] >= GAP
        return [tuple(sound) for sound in sounds], ended

    def wait_for_sounds(self, count):
        """Waits until `count` sounds have begun and the last has ended, and returns all heard by then."""
        def heard():
            sounds, ended = self.sounds()
            return (sounds,) if len(sounds) >= count and ended else None

        return d.wait_until(heard, f"{count} sound(s) on the sink",
                            on_timeout=lambda: f": heard {self.sounds()[0]}")[0]

    def stop(self):
        d.stop_process(self.process)


def canberra_loaded(miv):
    with open(f"/proc/{miv.process.pid}/maps") as maps:
        return "libcanberra" in maps.read()


def convert(test, miv, label, field, expected):
    miv.click_control(label)
    # Read back through the program, so that the click's handler, beep and all, has run.
    test.assertEqual(miv.read_field(field), expected)


def failed_conversion(test, miv):
    miv.set_field("txtK", "")
    miv.click_control("Label4")
    miv.dismiss_box("Ошибка")
    test.assertEqual(miv.read_converter(), dict.fromkeys(d.CONVERTER_FIELDS, "000"))


def check_beep_switch(test, miv):
    miv.select_tab(d.OPTIONS)
    miv.click_mark("Check1")
    miv.select_tab(d.MAIN)


class SoundTest(d.MivTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = SoundServer(cls.display).start()

    def test_beep_is_heard_only_after_a_checked_success(self):
        to_rubles = lambda test, miv: convert(test, miv, "Label4", "txtR", "2500")
        # The first result, 2500 rubles, is what the second converts back.
        to_dollars = lambda test, miv: convert(test, miv, "Label5", "txtS", "100")
        # After a failure all three fields hold "000": to rubles gives 0 then.
        after_failure = lambda test, miv: convert(test, miv, "Label4", "txtR", "0")
        # name, stored "Beep" or None, the steps: (what is done, heard or not)
        rows = [
            ("checked, each way", None, [(to_rubles, True), (to_dollars, True)]),
            ("unchecked, then checked", "0", [(to_rubles, False), (check_beep_switch, False), (to_rubles, True)]),
            ("a failed conversion, then a good one", None, [(failed_conversion, False), (after_failure, True)]),
        ]
        for name, beep, steps in rows:
            with self.subTest(name):
                self.run_row(beep, steps)

    def run_row(self, beep, steps):
        home = self.new_home()
        if beep is not None:
            os.makedirs(os.path.join(home, ".config", "Miv"))
            with open(os.path.join(home, ".config", "Miv", "Miv.conf"), "w", encoding="utf-8") as file:
                file.write(f"[Startup]\nBeep={beep}\n")
        recording = self.server.record()
        miv = d.Miv(self.display, home, env={"PULSE_SERVER": self.server.server})
        # Whatever happens, nothing of this row plays into the next one's recording.
        try:
            miv.start()
            # The sound library costs nothing until the first beep is due.
            self.assertFalse(canberra_loaded(miv))

            heard = 0
            first_client = None
            for step, sound in steps:
                step(self, miv)
                if not sound and not heard:
                    # No beep at all: the library would have been loaded for the first.
                    self.assertFalse(canberra_loaded(miv))
                    self.assertEqual(self.server.clients(miv.process.pid), {})
                    self.assertEqual(recording.sounds()[0], [])
                    continue
                heard += sound
                self.assertEqual(len(recording.wait_for_sounds(heard)), heard)
                clients = self.server.clients(miv.process.pid)
                # One connection, named after the program, kept from the first beep on.
                self.assertEqual(len(clients), 1, clients)
                index, properties = next(iter(clients.items()))
                first_client = first_client if first_client is not None else index
                self.assertEqual(index, first_client)
                self.assertEqual(properties.get("application.name"), "Miv")
                self.assertEqual(properties.get("application.id"), APP_ID)

            miv.click_exit_label()
            self.assertEqual(miv.wait_ended(), 0, miv.output())
            self.assertEqual(len(recording.wait_for_sounds(heard)), heard)
        finally:
            miv.stop()
            recording.stop()

if __name__ == "__main__":
    require_sound()
    d.main()
