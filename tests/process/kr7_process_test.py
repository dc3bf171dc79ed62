#!/usr/bin/python3
"""The built program as a user runs it: `kr7` started as its own process in a
virtual X server, driven by key presses and clicks (xdotool), and judged only
by what it writes to disc (the main log, the project folders, the records).

Run by CTest with the build folder as its argument. Every wait has a time
limit, and the X server and the program are ended by their process ids."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("KR7_BUILD_DIR", "build"))
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KR7 = os.path.join(BUILD, "kr7")
DEMO = os.path.join(BUILD, "kr7_demo")
BOARDSIM = os.path.join(BUILD, "libkr7_boardsim.so")

# The demo record's first channel: 1 g at 640 Hz and 0.5 g at 1920 Hz
# (peaks), so 0.7071 g and 0.3536 g RMS in its spectrum.
DEMO_CHANNEL1_TONES = {640: 0.70711, 1920: 0.35355}
# The launcher's icons in the desktop layout (800 x 600): the centre of each.
LAUNCHER_ICONS = {"analyzer": (193, 281), "recorder": (400, 352)}


class VirtualDisplay:
    """An Xvfb server on a display number it picks itself. It never resets:
    by default the server resets whenever its last client leaves (a program
    stopped, one of the window searches done), and a program that connects
    during the reset is refused and aborts before its window shows."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


class Program:
    """`kr7` on a work folder, in the virtual display."""

    def __init__(self, display, work, extra_env=None):
        self.display = display
        self.work = work
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "KR7_FTDI_LIBRARY", "KR7SIM_BOARDS", "KR7SIM_PACE",
                     "KR7_DATA_DISC"):
            env.pop(name, None)
        env.update({
            "DISPLAY": display.name,
            "KR7_SHUTDOWN_BLOCKED": "1",
            "KR7_ASSETS": os.path.join(TOP, "assets"),
            "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            # No driver library: the libftdi1 adapter finds no board.
            "KR7_FTDI_LIBRARY": os.path.join(work, "no-driver.so"),
        })
        env.update(extra_env or {})
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.env = env
        self.output = open(os.path.join(work, "kr7.out"), "w")
        self.process = subprocess.Popen([KR7, "-workdir:" + work], env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display.name},
                              capture_output=True, text=True, timeout=20)

    def printed(self):
        """What the program wrote to its standard output and error so far."""
        with open(os.path.join(self.work, "kr7.out"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def log(self):
        text = ""
        for path in sorted(glob.glob(os.path.join(self.work, "data", "KR7log", "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                text += f.read()
        return text

    def wait_log(self, pattern, seconds=30, after=0):
        """The offset just past the first match of `pattern` at or after `after`."""
        deadline = time.monotonic() + seconds
        while True:
            match = re.compile(pattern).search(self.log(), after)
            if match:
                return match.end()
            if self.process.poll() is not None:
                raise AssertionError("kr7 ended (code %s) while waiting for %r\n%s\n%s" %
                                     (self.process.returncode, pattern, self.log()[-3000:], self.printed()[-3000:]))
            if time.monotonic() > deadline:
                raise AssertionError("no %r in the main log after %d s\n%s" % (pattern, seconds, self.log()[-3000:]))
            time.sleep(0.2)

    def wait_window(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--pid", str(self.process.pid)).stdout.split()
            if found:
                self.window = found[0]
                break
            if self.process.poll() is not None:
                raise AssertionError("kr7 ended (code %s) before its window showed\n%s\n%s" %
                                     (self.process.returncode, self.log()[-3000:], self.printed()[-3000:]))
            time.sleep(0.2)
        else:
            raise AssertionError("no kr7 window after 60 s")
        self.wait_log(r"opening main screen")
        self.xdotool("windowfocus", self.window)

    def key(self, *names, pause=0.4):
        for name in names:
            self.xdotool("key", name)
            time.sleep(pause)

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.4)

    def press_until(self, key, pattern, after, tries=5, seconds=3):
        """Presses `key` until `pattern` shows in the log (after `after`)."""
        for _ in range(tries):
            self.key(key)
            try:
                return self.wait_log(pattern, seconds, after)
            except AssertionError:
                continue
        return self.wait_log(pattern, 1, after)

    def open_page(self, page, click=True):
        """The launcher's icon clicked (desktop layout) and opened with the
        Enter key; without the click, the icon that has the focus (the
        first, the analyser's, on a fresh start)."""
        mark = len(self.log())
        if click:
            self.click(*LAUNCHER_ICONS[page])
        return self.press_until("Return", r"opening " + page, mark)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self.output.close()


def demo_summary(project):
    """The cells of a project as kr7_demo reads them: name -> text."""
    out = subprocess.run([DEMO, "summary", project], capture_output=True, text=True, timeout=120).stdout
    cells = {}
    for line in out.splitlines():
        match = re.match(r"  (\S+ \d+|\S+ \d+ \S+)\s{2,}(.*)", line)
        if match:
            cells[match.group(1).strip()] = match.group(2)
    return cells


def spectrum_peaks(text):
    """{frequency: RMS amplitude} of a summary's "peaks (RMS)" line."""
    return {int(f): float(a) for f, a in re.findall(r"(\d+) Hz ([\d.]+) g;", text)}


# ---- the balancing page, by keys (the key-legend layouts)
#
# The balancer is the launcher's fourth icon. In its project list F5 opens
# the list's menu (New first). A new project opens with its basic settings
# (Left: Save; Escape keeps the proposed ones). In the run view: Enter
# START (also OK in the boxes), Escape STOP while measuring (else back to
# the list), Down the next screen (run view, result view of the last trial
# run and of each correction run, the next run) once the run is measured,
# Up the one before, F10 the trial weight of a trial run (its mass, then its
# angle or component), F2 the readings typed by hand (amplitude, phase,
# speed per point), Tab the dynamic factors of a trial run, Left and Right
# the point of a shared sensor, F5 the balancer's menu (RTF report, CSV
# report, vectors, total mass, ...), F7 its settings (basic, rotor, units).
# The runs: 0 the initial run, 1 .. planes the trial runs, then the
# correction runs.

BALANCER_REPORTS = ("data", "KR7balancer_protocol")


def open_balancer_page(program):
    """From the launcher as it starts (its first icon focused)."""
    mark = len(program.log())
    program.key("Right", "Right", "Right")
    mark = program.press_until("Return", r"opening balancer", mark)
    return program.wait_log(r"created", 10, mark)


def new_balancing_project(program, name="Balancer01", save_settings=True):
    """The list's menu: New, the proposed name; then the new project's basic
    settings, saved as they are proposed (or kept with Escape)."""
    mark = len(program.log())
    program.key("F5", "Return", pause=0.8)
    mark = program.press_until("Return", r'project "%s" opened' % re.escape(name), mark)
    # The settings open once the list has closed.
    time.sleep(1.5)
    program.key("Left" if save_settings else "Escape", pause=1.5)
    return mark


def measure_balancing_run(program, seconds=90, box_key="Return", boxes=4):
    """START (Enter) in the run view, until the run has ended; the log of
    the measurement. The page logs the end once the boxes the end brings
    (errors, warnings, the trial weight's keep or remove) are answered:
    each is answered with `box_key`."""
    mark = len(program.log())
    mark = program.press_until("Return", r"Starting meas", mark)
    program.wait_log(r"MeasLoop END", seconds, mark)
    for _ in range(boxes):
        try:
            end = program.wait_log(r"Meas stopped", 3, mark)
            break
        except AssertionError:
            answer_box(program, box_key)
    else:
        end = program.wait_log(r"Meas stopped", 3, mark)
    return program.log()[mark:end]


def answer_box(program, key="Return"):
    """OK (or Continue) on a message box; "Escape" cancels one."""
    program.key(key, pause=1.0)


def next_balancing_screen(program):
    """Down: the next run, or the result view after the last trial run and
    after each correction run."""
    program.key("Down", pause=1.0)


def type_value(program, text):
    """A value into the open entry box (its shown text removed first), OK."""
    program.key(*(["BackSpace"] * 10), pause=0.05)
    program.xdotool("type", "--delay", "150", text)
    program.key("Return", pause=1.0)


def enter_trial_weight(program, mass, position):
    """F10 in a trial run: the trial mass (in the project's mass unit), then
    the angle in degrees (or the component number of a plane with
    components)."""
    program.key("F10", pause=1.0)
    type_value(program, str(mass))
    type_value(program, str(position))


def write_balancing_csv(program, work, name="Balancer01", seconds=20):
    """The balancer's menu: the CSV report (its second item), OK on the
    "saved" box; the report's rows as lists of fields."""
    path = os.path.join(work, *BALANCER_REPORTS, name + ".csv")
    if os.path.exists(path):
        os.remove(path)
    program.key("F5", pause=1.0)
    program.key("Down", "Return", pause=1.0)
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError("no balancing report %s after %d s\n%s" % (path, seconds, program.log()[-3000:]))
        time.sleep(0.2)
    answer_box(program)
    time.sleep(0.5)
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\n").split(";") for line in f]


def report_number(text):
    """A number of the balancing report; None for its "-"."""
    return None if text == "-" else float(text)


def balancing_sections(rows):
    """The CSV report's sections: {title: {label: [fields]}} of the rows
    "point A;..." or "plane 1;..." under each one-field title row ("initial
    run", "trial run 1", "correction run 1", "correction weight 1", ...),
    e.g. ["0.05242", "mm/s RMS", "-160.5", "\xb0wr"] for an amplitude, its
    unit and detection, the phase and its direction (["-"] without a
    reading), or a correction's mass, unit, angle and direction."""
    sections, current = {}, None
    for row in rows:
        if len(row) == 1:
            current = sections.setdefault(row[0], {})
        elif current is not None and re.match(r"(point [A-Z]|plane \d+)$", row[0]):
            current[row[0]] = row[1:]
        else:
            current = None
    return sections


def csv_value(rows, key):
    """The value and unit of a report's row "key;value;unit;..." (the
    balancing speed, "trial weight 1", "initial unbalance and quality")."""
    for row in rows:
        if row[0] == key and len(row) > 1:
            return report_number(row[1]), (row[2] if len(row) > 2 else "")
    raise AssertionError("no %r in the balancing report\n%s" % (key, rows))


class Kr7Process(unittest.TestCase):

    def setUp(self):
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                self.fail(tool + " is missing (scripts/setup installs it)")
        self.work = tempfile.mkdtemp(prefix="kr7proc-")
        self.display = VirtualDisplay()
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        self.display.stop()
        if os.environ.get("KR7_KEEP_WORK"):
            print("work folder kept:", self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def prepare_demo(self, seconds=4):
        """The demo record and project, as scripts/run makes them."""
        result = subprocess.run([DEMO, "prepare", str(seconds)], env={**os.environ, "KR7_WORKDIR": self.work},
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        record, project, point = result.stdout.split()
        return record, project, point

    def start(self, extra_env=None):
        program = Program(self.display, self.work, extra_env)
        self.programs.append(program)
        program.wait_window()
        return program

    def measure_demo_point(self, program, stop_by_key, click=True):
        """Launcher -> Analyzer -> the demo project -> its point -> START,
        then (stopped by key when the source does not end by itself) saved."""
        program.open_page("analyzer", click)
        mark = program.wait_log(r'project list')
        # The project, its machine and the point's set, each with Enter.
        mark = program.press_until("Return", r'project "RecordRunDemo" opening', mark)
        mark = program.press_until("Return", r"Starting meas", mark, tries=6)
        self.assertNotIn("Start refused", program.log()[mark:])
        if stop_by_key:
            program.wait_log(r"data processing running", 60, mark)
            time.sleep(3)
            program.key("Escape")  # STOP
        else:
            program.wait_log(r"End of Record|user termination|MeasLoop END", 60, mark)
            # OK on the "End of Record" box. The box opens when the window
            # side handles the end, which under load comes well after these
            # log lines; a press before it is lost, so it is pressed again
            # until the stop is logged.
            program.press_until("Return", r"Meas stopped", mark, tries=4, seconds=8)
        mark = program.wait_log(r"Meas stopped", 30, mark)
        program.key("Escape")  # leaving the point asks to save
        program.key("Return")  # "Save data?" Yes
        time.sleep(2)
        log = program.log()[mark:]
        for refused in ("incorrect channels", "error get modul", "Device Initialisation (2)"):
            self.assertNotIn(refused, log)

    def test_the_demo_record_measured_from_the_window_matches_the_record_run(self):
        record, project, point = self.prepare_demo()
        # What the record run stores for the same record, in a copy.
        # Outside the analyser's folder, so that its list holds the demo only.
        reference = os.path.join(self.work, "copies", "Reference")
        shutil.copytree(project, reference)
        run = subprocess.run([KR7, "-workdir:" + self.work, "-record:" + record, "-proj:" + reference,
                              "-id:" + point], capture_output=True, text=True, timeout=300,
                             env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        self.assertEqual(run.returncode, 0, run.stderr)

        program = self.start()
        self.assertRegex(program.log(), r"Signal source: RecordRunDemo \(1 module\(s\), no board\)")
        self.measure_demo_point(program, stop_by_key=False)

        measured = demo_summary(project)
        expected = demo_summary(reference)
        window_peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
        run_peaks = spectrum_peaks(expected.get("Spectrum 1", ""))
        self.assertEqual(sorted(window_peaks), sorted(DEMO_CHANNEL1_TONES), measured)
        for hz, rms in DEMO_CHANNEL1_TONES.items():
            self.assertAlmostEqual(window_peaks[hz], rms, delta=0.01 * rms)
            self.assertAlmostEqual(window_peaks[hz], run_peaks[hz], delta=0.01 * run_peaks[hz])
        for channel in range(1, 5):
            for kind in ("Spectrum", "Time", "Overall"):
                cell = "%s %d" % (kind, channel)
                self.assertNotIn("no record", measured.get(cell, "no record"), cell)

    def test_the_demo_record_is_measured_in_the_instruments_layouts(self):
        for layout in (1, 2):
            with self.subTest(layout=layout):
                for program in self.programs:
                    program.stop()
                self.programs.clear()
                shutil.rmtree(self.work, ignore_errors=True)
                os.makedirs(os.path.join(self.work, "data"))
                with open(os.path.join(self.work, "data", "layout.cfg"), "w") as f:
                    f.write("[globals]\r\nfacelift=%d\r\n" % layout)
                self.prepare_demo()
                program = self.start()
                # By keys alone: the launcher's first icon has the focus.
                self.measure_demo_point(program, stop_by_key=False, click=False)
                measured = demo_summary(os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo"))
                peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
                self.assertEqual(sorted(peaks), sorted(DEMO_CHANNEL1_TONES), measured)

    def check_live_board(self, boards):
        self.prepare_demo()
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": str(boards), "KR7SIM_PACE": "1"})
        log = program.log()
        self.assertIn("Board discovery: %d board(s)" % boards, log)
        self.assertRegex(log, r"Signal source: Live \(%d module\(s\), boards found\)" % boards)
        self.measure_demo_point(program, stop_by_key=True)
        measured = demo_summary(os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo"))
        # The simulated board's first channel: a tone of 50 Hz, which the
        # 64 Hz lines of the spectrum show on their first line.
        self.assertNotIn("no record", measured.get("Spectrum 1", "no record"))
        self.assertNotIn("no record", measured.get("Overall 1", "no record"))
        overall = float(re.match(r"([\d.]+) g", measured["Overall 1"]).group(1))
        self.assertGreater(overall, 1.0)

    def test_the_global_menu_switches_the_live_board_to_the_demo_record(self):
        self.prepare_demo()
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1"})
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), boards found\)")
        mark = len(program.log())
        # Global, its last row "Signal Source = Live", the list's record.
        program.key("F8", "Up", "Return", pause=0.8)
        program.key("Down", "Return", pause=0.8)
        mark = program.wait_log(r"Signal source: RecordRunDemo", 10, mark)
        with open(os.path.join(self.work, "data", "KR7.cfg"), "rb") as f:
            settings = f.read().decode("utf-16", "replace")
        self.assertIn("record=RecordRunDemo", settings)
        # The pages measure the record now: its end ends the reading.
        self.measure_demo_point(program, stop_by_key=False)
        self.assertIn("Rec: MeasLoop BEGIN", program.log()[mark:])
        measured = demo_summary(os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo"))
        peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
        self.assertEqual(sorted(peaks), sorted(DEMO_CHANNEL1_TONES), measured)

    def record_ten_seconds_of_eight_channels(self, program):
        """Recorder -> a new project -> its record settings: every AC and DC
        channel of group A on, 10 s long -> Save -> START, until it ends."""
        program.open_page("recorder")
        mark = program.wait_log(r"creating project list|opening recorder")
        program.key("F5", "Return", pause=0.8)  # the list's menu: New
        program.key("Return", pause=0.8)  # the proposed name
        mark = program.press_until("Return", r'project "Recorder01" opened', mark)
        time.sleep(1)
        program.key("Down", "Down")  # Group, AC A1 (on already)
        for _ in range(7):  # AC A2 .. DC A4: on
            program.key("Down", "Return", "Up", "Return")
        program.key("Down", "Down", "Return", pause=0.5)  # Length: its units
        program.key("Down", "Down", "Return", pause=0.8)  # seconds
        program.xdotool("type", "--delay", "150", "10")
        program.key("Return", "Left", pause=0.8)  # the length, then Save
        started = program.press_until("Return", r"Starting meas", mark)
        stopped = program.wait_log(r"Meas stopped", 60, started)
        self.assertNotIn("Start refused", program.log()[started:stopped])
        return os.path.join(self.work, "data", "KR7recorder", "Recorder01")

    def test_the_recorder_records_the_simulated_board_and_reads_it_back(self):
        record, project, point = self.prepare_demo()
        fresh = os.path.join(self.work, "copies", "Fresh")
        shutil.copytree(project, fresh)
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1"})
        # The board measured live, for the values the record must give back.
        self.measure_demo_point(program, stop_by_key=True)
        program.key("Escape", "Escape", "Escape", pause=0.8)
        live = demo_summary(project)
        folder = self.record_ten_seconds_of_eight_channels(program)
        for name in ("header", "data", "tail"):
            self.assertTrue(os.path.exists(os.path.join(folder, name)), name)
        program.stop()
        # The record read back through the record run: every channel's
        # overall value within 1 % of the live one.
        run = subprocess.run([KR7, "-workdir:" + self.work, "-record:Recorder01", "-proj:" + fresh, "-id:" + point],
                             capture_output=True, text=True, timeout=300,
                             env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        self.assertEqual(run.returncode, 0, run.stderr)
        played = demo_summary(fresh)
        for channel in range(1, 5):
            cell = "Overall %d" % channel
            want = float(re.match(r"([\d.]+) g", live[cell]).group(1))
            got = float(re.match(r"([\d.]+) g", played[cell]).group(1))
            self.assertAlmostEqual(got, want, delta=0.01 * want, msg=cell)

    def test_the_simulated_board_is_measured_live(self):
        for boards in (1, 2):
            with self.subTest(boards=boards):
                if boards > 1:
                    for program in self.programs:
                        program.stop()
                    self.programs.clear()
                    shutil.rmtree(self.work, ignore_errors=True)
                    os.makedirs(self.work)
                self.check_live_board(boards)

    # ---- balancing from the simulated board

    def test_a_new_balancing_projects_initial_run_reads_the_boards_tacho_and_a_vector(self):
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1"})
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), boards found\)")
        open_balancer_page(program)
        new_balancing_project(program)
        log = measure_balancing_run(program)
        self.assertNotIn("Start refused", log)
        self.assertNotIn("Measurement error", log)
        rows = write_balancing_csv(program, self.work)
        # The board's tacho, a 25 Hz square wave: 1500 RPM.
        speed, unit = csv_value(rows, "balancing speed")
        self.assertEqual(unit, "RPM")
        self.assertIsNotNone(speed, rows)
        self.assertAlmostEqual(speed, 1500.0, delta=15.0)
        # The initial run's reading at point A (the board's first channel has
        # no tone at the first order: its noise gives the vector).
        reading = balancing_sections(rows).get("initial run", {}).get("point A", ["-"])
        self.assertEqual(len(reading), 4, rows)
        amplitude, unit, phase = report_number(reading[0]), reading[1], report_number(reading[2])
        self.assertIsNotNone(amplitude, rows)
        self.assertGreater(amplitude, 0.0)
        self.assertEqual(unit, "mm/s RMS")
        self.assertIsNotNone(phase, rows)
        self.assertTrue(-180.0 < phase <= 180.0, phase)

    # ---- how the program ends: the power-off only on the instrument

    def recording_systemctl(self):
        """A "systemctl" of the test's own, first on the PATH the program
        gets: it records its arguments and does nothing else, so whatever the
        program asks of the system reaches only it."""
        folder = os.path.join(self.work, "fake-bin")
        os.makedirs(folder, exist_ok=True)
        script = os.path.join(folder, "systemctl")
        calls = os.path.join(self.work, "systemctl.calls")
        with open(script, "w") as f:
            f.write('#!/bin/sh\necho "$@" >> \'%s\'\n' % calls)
        os.chmod(script, 0o755)
        path = folder + os.pathsep + os.environ.get("PATH", "")
        # The program finds the recording one, or the case does not run.
        self.assertEqual(shutil.which("systemctl", path=path), script)
        # Without KR7_SHUTDOWN_BLOCKED: only the settings decide.
        return {"PATH": path, "KR7_SHUTDOWN_BLOCKED": ""}, calls

    def wait_end(self, program, seconds=60):
        try:
            return program.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.fail("kr7 did not end within %d s\n%s" % (seconds, program.log()[-3000:]))

    def assert_in_order(self, text, lines):
        at = 0
        for line in lines:
            found = text.find(line, at)
            self.assertNotEqual(found, -1, "missing or out of order: %s\n%s" % (line, text[-3000:]))
            at = found + len(line)

    def close_by_power_off_key(self, program):
        """The launcher's Power Off key, and Yes to its question."""
        mark = len(program.log())
        program.press_until("F9", r"power off button pressed", mark)
        program.key("Return")

    def test_a_desktop_ends_the_program_on_close_and_after_the_idle_count_down_and_stays_on(self):
        env, calls = self.recording_systemctl()
        # Closed by the user.
        program = self.start(env)
        self.close_by_power_off_key(program)
        self.assertEqual(self.wait_end(program), 0)
        self.assert_in_order(program.log(), [
            "This machine is not the instrument", "User Exit (logoff = 0)", "WM_CLOSE", "Cleanup done",
            "App Endpoint", "System shutdown", "Not the instrument: the machine stays on"])
        self.assertNotIn("System Shutdown: reboot", program.log())
        mark = len(program.log())

        # Left untouched: the count-down, then the program ends by itself
        # (the untouched time shortened for the test).
        program = self.start({**env, "KR7_IDLE_MS": "1000"})
        self.assertEqual(self.wait_end(program), 0)
        log = program.log()[mark:]
        self.assert_in_order(log, [
            "Timer shutdown 1 elapsed", "Timer shutdown 2 elapsed", "WM_AUTOSHUTDOWN", "Cleanup done",
            "System shutdown", "Not the instrument: the machine stays on", "WM_CLOSE", "App Endpoint"])
        self.assertNotIn("System Shutdown: reboot", log)
        self.assertEqual(log.count("System shutdown"), 1)
        self.assertFalse(os.path.exists(calls), "the program asked the system to power off")

    def test_the_instrument_powers_off_at_its_end_through_the_system_control(self):
        env, calls = self.recording_systemctl()
        os.makedirs(os.path.join(self.work, "data"), exist_ok=True)
        with open(os.path.join(self.work, "data", "layout.cfg"), "w") as f:
            f.write("[globals]\r\ninstrument=1\r\n")
        # The instrument's untouched time is its own: a shortening for tests
        # does not reach its power-off.
        # The instrument's data disc is there (a folder standing in for it).
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc)
        program = self.start({**env, "KR7_IDLE_MS": "500", "KR7_DATA_DISC": disc})
        time.sleep(12)
        self.assertNotIn("Timer shutdown 1 elapsed", program.log())
        self.assertFalse(os.path.exists(calls))
        self.close_by_power_off_key(program)
        self.assertEqual(self.wait_end(program), 0)
        self.assert_in_order(program.log(), [
            "This machine is the instrument", "User Exit (logoff = 0)", "WM_CLOSE", "Cleanup done",
            "App Endpoint", "System shutdown", "System Shutdown: reboot = 0"])
        with open(calls) as f:
            self.assertEqual(f.read(), "poweroff\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
