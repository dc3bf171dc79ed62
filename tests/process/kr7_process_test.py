#!/usr/bin/python3
"""The built program as a user runs it: `kr7` started as its own process in a
virtual X server, driven by key presses and clicks (xdotool), and judged only
by what it writes to disc (the main log, the project folders, the records).

Run by CTest with the build folder as its argument. Every wait has a time
limit, and the X server and the program are ended by their process ids."""

import glob
import math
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

    # ---- the pages' readings of the simulated board's known signal
    #
    # Channel c of the simulated board carries a tone of 50 + 100 (c - 1) Hz
    # at 1000000 peak counts (and +-1000 counts of noise): with the default
    # sensor (100 mV/g) 16.451 g peak, SIM_TONE_G RMS on every channel.
    # Each case opens its page from the launcher by keys, as a user does,
    # makes what it measures on the page, measures and compares what the
    # page stored with the tones.

    SIM_TONES = {1: 50, 2: 150, 3: 250, 4: 350}
    SIM_TONE_G = 1000000 * 0.0016450881958007813 / 100 / 2 ** 0.5
    # The launcher's icons in their order; Right steps to the next one.
    LAUNCHER_ORDER = ["analyzer", "route", "runup", "balancer", "recorder", "stethoscope", "unguo", "merol",
                      "octave", "calib", "bumptest", "owx", "tests"]

    def start_on_the_board(self):
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1"})
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), boards found\)")
        return program

    def open_page_by_keys(self, program, page):
        """From the launcher as it starts (its first icon has the focus):
        Right to the page's icon, then Enter."""
        mark = len(program.log())
        program.key(*["Right"] * self.LAUNCHER_ORDER.index(page))
        return program.press_until("Return", r"opening " + page, mark)

    def new_project_opened(self, program, mark, name):
        """On a page's project list: F5's first entry ("New", "New Set"), the
        proposed name, then the new project opened with Enter."""
        program.wait_log(r"created", 10, mark)
        program.key("F5", "Return", pause=0.8)  # the menu, its first entry
        program.key("Return", pause=0.8)  # the proposed name
        return program.press_until("Return", r'project "%s" opening' % name, mark)

    def measure_until_stopped(self, program, mark):
        """START (Enter) on the open point; the readings end by themselves."""
        started = program.press_until("Return", r"Starting meas", mark)
        stopped = program.wait_log(r"Meas stopped", 60, started)
        log = program.log()[started:stopped]
        for refused in ("Start refused", "Measurement error"):
            self.assertNotIn(refused, log)
        return stopped

    def cells(self, project, kind):
        """(cell name, text) of the summary's lines of one kind: "mm/s" for
        values in mm/s, "peaks" for spectra, "bands" for octave spectra."""
        out = subprocess.run([DEMO, "summary", project], capture_output=True, text=True, timeout=120).stdout
        patterns = {"mm/s": r"^  (.*?)\s+([\d.]+) mm/s$", "peaks": r"^  (.*?)\s+peaks \(RMS\):(.*)$",
                    "bands": r"^  (.*?)\s+bands \(RMS\):(.*)$"}
        found = [m.groups() for m in (re.match(patterns[kind], line) for line in out.splitlines()) if m]
        self.assertTrue(found, out)
        return found

    def test_the_route_measures_the_iso_velocity_of_each_channels_tone(self):
        program = self.start_on_the_board()
        mark = self.open_page_by_keys(program, "route")
        # A new route, its machine and its point, each with the proposed name.
        mark = self.new_project_opened(program, mark, "Route01")
        for _ in ("machine", "point"):
            program.key("F5", "Return", "Return", pause=0.8)  # New, the proposed name
            program.key("Return", pause=1.0)  # opened
        # F7 "New Basic": "ISO RMS" on all channels, each named as proposed.
        program.key("F7", "Return", pause=0.8)
        program.key("Down", "Return", pause=0.8)  # ISO RMS
        program.key("Return", pause=0.8)  # its name
        program.key("Down", "Return", "Up", "Return", pause=0.6)  # All Channels: yes
        program.key("Left", pause=0.8)  # Save
        program.key(*["Return"] * 4, pause=0.8)  # the four names
        self.measure_until_stopped(program, mark)
        # The route saves a measured point by itself.
        values = {}
        for name, value in self.cells(os.path.join(self.work, "data", "KR7route", "Route01"), "mm/s"):
            values[int(name.rsplit("_", 1)[1])] = float(value)
        self.assertEqual(sorted(values), [1, 2, 3, 4], values)
        for channel, hz in self.SIM_TONES.items():
            # The velocity of the tone: its acceleration over 2 pi f.
            want = self.SIM_TONE_G * 9.80665 / (2 * 3.141592653589793 * hz) * 1000
            self.assertAlmostEqual(values[channel], want, delta=0.02 * want, msg="channel %d" % channel)

    def leave_the_set_saving_it(self, program, mark):
        program.key("Escape")  # leaving the set asks to save
        program.key("Return")  # "Save data?" Yes
        program.wait_log(r"CloseProject end", 30, mark)

    def test_the_octave_analysis_holds_each_channels_tone_in_its_third_octave_band(self):
        program = self.start_on_the_board()
        mark = self.open_page_by_keys(program, "octave")
        mark = self.new_project_opened(program, mark, "Octave Analysis01")
        # F7 "New": an octave spectrum of 1/3 octaves in g on all channels,
        # 4 averages.
        program.key("F7", "Return", pause=0.8)
        program.key("Return", "Return", pause=0.8)  # Type: octave spectrum
        program.key("Down", "Return", "Up", "Return", pause=0.6)  # All Channels: yes
        program.key("Down", "Down", "Return", "Down", "Return", pause=0.6)  # Resolution: 1/3
        program.key("Up", "Return", "Up", "Up", "Return", pause=0.6)  # Unit: g
        program.key(*["Down"] * 5, pause=0.4)
        program.key("Return", "Down", "Down", "Return", pause=0.6)  # Avg: 4
        program.key("Left", pause=0.8)  # Save
        mark = self.measure_until_stopped(program, mark)
        self.leave_the_set_saving_it(program, mark)

        spectra = {}
        for name, text in self.cells(os.path.join(self.work, "data", "KR7octave", "Octave Analysis01"), "bands"):
            bands = [(float(f), float(a)) for f, a in re.findall(r"([\d.]+) Hz ([\d.]+) g;", text)]
            spectra[int(re.search(r"ch:(\d)", name).group(1))] = bands
        self.assertEqual(sorted(spectra), [1, 2, 3, 4], spectra)
        for channel, hz in self.SIM_TONES.items():
            bands = spectra[channel]
            # The third-octave bands lie 2^(1/3) apart: the band of the
            # tone is the one within 2^(1/6) of it.
            holding = [i for i, (centre, _) in enumerate(bands) if abs(math.log2(hz / centre)) <= 1 / 6]
            self.assertEqual(len(holding), 1, bands)
            at = holding[0]
            if channel == 4:
                # 350 Hz lies 1 % below the edge of its band (314.98 Hz
                # to 353.55 Hz): the tone is shared with the band above.
                at = [at, at + 1]
            else:
                at = [at]
            level = math.sqrt(sum(bands[i][1] ** 2 for i in at))
            limit = 0.05 if channel == 4 else 0.02
            self.assertAlmostEqual(level, self.SIM_TONE_G, delta=limit * self.SIM_TONE_G,
                                   msg="channel %d: %s" % (channel, bands))
            # Every other band far below: the neighbours at least 20 dB
            # down, the rest 40 dB.
            for i, (centre, value) in enumerate(bands):
                if i in at:
                    continue
                near = i in (at[0] - 1, at[-1] + 1)
                self.assertLess(value, (0.1 if near else 0.01) * self.SIM_TONE_G,
                                "channel %d, band %.2f Hz" % (channel, centre))

    def test_the_analyzer_measures_each_channels_tone_live_in_its_spectrum(self):
        program = self.start_on_the_board()
        mark = self.open_page_by_keys(program, "analyzer")
        # "New Set", opened as the set view.
        mark = self.new_project_opened(program, mark, "Analyzer01")
        # F7 "New Basic": "OVERALL SPECTRUM" on all channels, 0-400 Hz in
        # 400 lines (1 Hz apart, so every tone lies on a line), 4 averages.
        program.key("F7", "Return", pause=0.8)
        program.key("Up", "Return", pause=0.8)  # the list's last row
        program.key("Down", "Return", "Up", "Return", pause=0.6)  # All Channels: yes
        program.key(*["Down"] * 5, pause=0.4)
        program.key("Return", *["Down"] * 6, pause=0.4)
        program.key("Return", pause=0.6)  # Range: 400 Hz
        program.key("Down", "Return", "Down", "Down", "Return", pause=0.6)  # Lines: 400
        program.key("Down", "Down", "Return", "Up", "Up", "Return", pause=0.6)  # Avg: 4
        program.key("Left", pause=0.8)  # Save
        mark = self.measure_until_stopped(program, mark)
        self.leave_the_set_saving_it(program, mark)

        peaks = {}
        for name, text in self.cells(os.path.join(self.work, "data", "KR7analyser", "Analyzer01"), "peaks"):
            peaks[int(re.search(r"ch:(\d)", name).group(1))] = spectrum_peaks(text)
        self.assertEqual(sorted(peaks), [1, 2, 3, 4], peaks)
        for channel, hz in self.SIM_TONES.items():
            # Each spectrum shows one line standing out: its tone's.
            self.assertEqual(sorted(peaks[channel]), [hz], peaks[channel])
            self.assertAlmostEqual(peaks[channel][hz], self.SIM_TONE_G, delta=0.01 * self.SIM_TONE_G,
                                   msg="channel %d" % channel)


if __name__ == "__main__":
    unittest.main(verbosity=2)
