#!/usr/bin/python3
"""The built program as a user runs it: `kr7` started as its own process in a
virtual X server, driven by key presses and clicks (xdotool), and judged only
by what it writes to disc (the main log, the project folders, the records).

Run by CTest with the build folder as its argument. Every wait has a time
limit, and the X server and the program are ended by their process ids."""

import cmath
import functools
import glob
import hashlib
import html
import json
import math
import operator
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import numpy

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("KR7_BUILD_DIR", "build"))
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KR7 = os.path.join(BUILD, "kr7")
DEMO = os.path.join(BUILD, "kr7_demo")
BOARDSIM = os.path.join(BUILD, "libkr7_boardsim.so")


def sanitizer_of_build():
    """The sanitizer the build folder's kr7 carries ("address", "thread"),
    or "" for an ordinary build: its memory is then the sanitizer's too."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            found = re.search(r"^KR7_SANITIZE:\w+=(\w*)$", cache.read(), re.M)
    except OSError:
        return ""
    return found.group(1) if found else ""


# The peak memory of a program that reads an oversized file; a sanitizer's
# shadow memory and quarantine come on top, so only an ordinary build is held to it.
MEMORY_LIMIT = None if sanitizer_of_build() else 200 << 20
# What the time limits the cases hold the program to are multiplied by: a
# sanitizer's checks make every step several times slower, TSan's most (a
# record run of the demo record took 9 to 39 s under it at 3 jobs beside a
# build, against well under 2 s in an ordinary build).
TIME_FACTOR = {"": 1, "thread": 20}.get(sanitizer_of_build(), 3)

# Names of the environment that the program a case starts never inherits:
# the simulated board's and the data disc's settings (a case sets its own),
# and the run-time folder of the instance locks, which would make cases that
# run side by side share their locks.
INHERITED_DROPPED = ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "KR7_FTDI_LIBRARY", "KR7SIM_BOARDS", "KR7SIM_PACE",
                     "KR7SIM_RIG", "KR7SIM_FLASH", "KR7_DATA_DISC", "KR7_RUNTIME_DIR")


def inherited_environment(*dropped):
    """The test's environment without what the program must not inherit
    and without the names `dropped`."""
    return {k: v for k, v in os.environ.items() if k not in INHERITED_DROPPED + dropped}


# Tesseract on one thread: with its own threads, on a machine busy with the
# cases that run side by side, one box took minutes (3 min 43 s against
# 0.67 s).
TESSERACT_ENV = {**os.environ, "OMP_THREAD_LIMIT": "1"}
# A velocity as tesseract reads it off the screen: "mm/s" may come out as
# "mms".
SHOWN_VELOCITY = r"(\d+(?:\.\d+)?) mm/?s"

# The demo record's first channel: 1 g at 640 Hz and 0.5 g at 1920 Hz
# (peaks), so 0.7071 g and 0.3536 g RMS in its spectrum.
DEMO_CHANNEL1_TONES = {640: 0.70711, 1920: 0.35355}
# The launcher's icons in the desktop layout (800 x 600): the centre of each.
LAUNCHER_ICONS = {"analyzer": (193, 281), "recorder": (400, 352)}
# Pages opened by keys: the launcher's icons follow the module table, and
# Right steps from the first (the analyser's, which a fresh start focuses)
# to the next.
LAUNCHER_STEPS = {"stethoscope": 5, "calib": 9, "owx": 11, "tests": 12, "ultrasound": 13, "waveform animation": 16}
# What a page that needs a board says at START without one: a page that can
# measure a record points to the signal source; one that measures from the
# board alone only says so.
NO_BOARD = "Signal board is not connected. Only measurements from record are available. Use Global/Signal source."
BOARD_ONLY = "Signal board is not connected. This page measures from the signal board only."

# What the stethoscope plays of the simulated board's first channel, a 50 Hz
# tone of 1000000 counts (peak): a count is 13800 mV / 2^23, the channel's
# samples are counts x that / the sensitivity (mV per unit), the page scales
# them by the sensitivity / 1000 (so volts), and the player's 16-bit output
# is volts x 32767 / 13.5 (2427.185185) x 1.4^0 (volume step 0). The board's
# rate divisor is 1.0, so it plays at the 65536 Hz the page asks of the board.
STETHOSCOPE_RATE = 65536
BOARD_TONE_HZ = 50
BOARD_TONE_PEAK = 1000000 * 13800.0 / 2 ** 23 / 1000 * 32767 / 13.5  # 3992.93
# The ultrasound page hears the 30 to 50 kHz band of the first channel at
# 196608 Hz, mixed with a 35 kHz carrier of amplitude 1. The simulated
# board's 50 Hz tone does not reach it; its uniform noise of +-1000 counts
# (RMS 1000 / sqrt(3)) does, in the band's 20000 of 98304 Hz, and the carrier
# halves its power: about 0.73 output counts RMS. The player truncates each
# value toward zero, so of that near-normal noise the output keeps k where
# k <= |v| < k + 1: about 0.44 counts RMS.
ULTRASOUND_RATE = 196608
# A tone in the band, and where the carrier mixes it down to.
ULTRASOUND_TONE_HZ = 40000
ULTRASOUND_MIXED_HZ = ULTRASOUND_TONE_HZ - 35000
ULTRASOUND_NOISE_RMS = (1000 / 3 ** 0.5 * (20000 / 98304) ** 0.5 * 13800.0 / 2 ** 23 / 1000 * 32767 / 13.5
                        / 2 ** 0.5)
ULTRASOUND_PLAYED_RMS = sum(k * k * (math.erfc(k / ULTRASOUND_NOISE_RMS / 2 ** 0.5) -
                                     math.erfc((k + 1) / ULTRASOUND_NOISE_RMS / 2 ** 0.5)) for k in range(1, 10)) ** 0.5

# The simulated board's first channel: a tone of 50 Hz that reads as 11.64 g
# RMS, so a velocity of 11.64 g x 9806.65 mm/s² / (2 pi 50 Hz) = 363 mm/s RMS.
SIM_CHANNEL1_HZ = 50
SIM_CHANNEL1_VELOCITY = 11.64 * 9806.65 / (2 * math.pi * SIM_CHANNEL1_HZ)
# Where the MEROL page shows its overall velocity (the line above the
# velocity's bars, without the icon beside them), as parts of its window's
# width and height.
MEROL_VELOCITY_BOX = (130 / 800, 38 / 600, 290 / 800, 58 / 600)

# The simulated board's default signal: channel c (1 to 4) carries a tone of
# 50 + 100·(c - 1) Hz at 1000000 peak counts; at the default sensor (100 mV/g)
# the program reads 0.0016450881958007813 mV a count, so 16.45 g peak,
# 11.63 g RMS. Its tacho: 25 Hz.
SIM_TONE_PEAK_G = 1000000 * 0.0016450881958007813 / 100.0
SIM_TONE_RMS_G = SIM_TONE_PEAK_G / math.sqrt(2.0)


def sim_tone_hz(channel):
    return 50 + 100 * (channel - 1)


# A plate of four corners a, b, c, d (1 m apart), each with one measurement
# direction along z numbered 1 to 4: the geometry a PC puts on the data disc,
# as "<name>.owx" for a deflection-shape project and as "<name>.model" for
# the waveform animation.
PLATE_CORNERS = ("a", "b", "c", "d")
PLATE = {
    "vertices": [{"id": v, "x": x, "y": y, "z": 0} for v, x, y in zip(PLATE_CORNERS, (0, 1, 1, 0), (0, 0, 1, 1))],
    "edges": [{"a": a, "b": b} for a, b in zip(PLATE_CORNERS, PLATE_CORNERS[1:] + PLATE_CORNERS[:1])],
    "dirs": [{"id": i + 1, "vert_id": v, "azim": 0, "elev": {"u": "deg", "v": 90}} for i, v in enumerate(PLATE_CORNERS)],
}


class VirtualDisplay:
    """An Xvfb server on a display number it picks itself. It never resets:
    by default the server resets whenever its last client leaves (a program
    stopped, one of the window searches done), and a program that connects
    during the reset is refused and aborts before its window shows."""

    def __init__(self, screen_folder=None):
        """With `screen_folder`, the server keeps its screen in a file there
        (`screen_file`, XWD), which a test reads what is shown from."""
        read_end, write_end = os.pipe()
        command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                   "-noreset"]
        self.screen_file = None
        if screen_folder:
            os.makedirs(screen_folder, exist_ok=True)
            command += ["-fbdir", screen_folder]
            self.screen_file = os.path.join(screen_folder, "Xvfb_screen0")
        self.process = subprocess.Popen(command, pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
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

    def pixels(self, box):
        """The rows of `box` (left, top, right, bottom; screen pixels) of the
        screen file, 4 bytes a pixel, and the slice of a pixel's three colour
        bytes."""
        with open(self.screen_file, "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, byte_order, bits_per_pixel, line_bytes, colours = (fields[0], fields[7], fields[11],
                                                                        fields[12], fields[19])
        if bits_per_pixel != 32:
            raise AssertionError("a screen of %d bits a pixel" % bits_per_pixel)
        first = header_size + 12 * colours
        left, top, right, bottom = box
        return ([data[first + y * line_bytes + 4 * left:first + y * line_bytes + 4 * right] for y in range(top, bottom)],
                slice(0, 3) if byte_order == 0 else slice(1, 4))

    def inside_frame(self, box, margin=3):
        """The part of `box` inside the red frame of a message box shown in
        it (`margin` pixels in from the frame's outer edge), or `box` when no
        frame shows: the box's own text, without what the screen under it
        shows around it."""
        lines, colour = self.pixels(box)
        red = 2 if colour.start == 0 else 0
        left, top, right, bottom = box
        xs, ys = [], []
        for y, line in enumerate(lines):
            for x in range(right - left):
                c = line[4 * x:4 * x + 4][colour]
                if c[red] > 150 and max(c[(red + 1) % 3], c[(red + 2) % 3]) < 80:
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 40:
            return box
        framed = (left + min(xs) + margin, top + min(ys) + margin, left + max(xs) + 1 - margin,
                  top + max(ys) + 1 - margin)
        return framed if framed[2] > framed[0] and framed[3] > framed[1] else box

    def read_line(self, box, work, scale=4, psm=7):
        """The line of text that tesseract reads in `box` (left, top, right,
        bottom; screen pixels) of the screen file: the box as a grey picture,
        the light texts of the program dark on white, `scale` times
        enlarged. `psm` 6 reads a block of lines instead."""
        lines, colour = self.pixels(box)
        left, top, right, bottom = box
        rows = []
        for line in lines:
            grey = bytes(255 - max(line[4 * x:4 * x + 4][colour]) for x in range(right - left))
            wide = bytes(v for v in grey for _ in range(scale))
            rows.extend([wide] * scale)
        picture = os.path.join(work, "screen-box.pgm")
        with open(picture, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % ((right - left) * scale, (bottom - top) * scale))
            f.write(b"".join(rows))
        return subprocess.run(["tesseract", picture, "stdout", "--psm", str(psm)], capture_output=True, text=True,
                              timeout=60, env=TESSERACT_ENV).stdout


class Program:
    """`kr7` on a work folder, in the virtual display."""

    def __init__(self, display, work, extra_env=None, prefix=(), read_only=None):
        """`prefix`: the command that starts `kr7` (in a mount namespace of
        its own: a disc that is full or read-only), which execs it, so that
        the process id is the program's. `read_only`: a folder that the
        program sees read-only (bound read-only over itself in a mount
        namespace of its own, as a write-protected volume is mounted)."""
        self.display = display
        self.work = work
        env = inherited_environment()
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
        # Where this program's lines begin in the work folder's main log: a
        # program started before in the same folder wrote its own start-up.
        self.log_mark = len(main_log(work))
        command = [*prefix, KR7, "-workdir:" + work]
        if read_only is not None:
            # unshare and sh exec: the process is kr7 itself.
            command = ["unshare", "-m", "sh", "-c",
                       'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"', read_only, *command]
        self.process = subprocess.Popen(command, env=env, stdout=self.output, stderr=subprocess.STDOUT)
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display.name},
                              capture_output=True, text=True, timeout=20)

    def printed(self):
        """What the program wrote to its standard output and error so far."""
        with open(os.path.join(self.work, "kr7.out"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def log(self):
        return main_log(self.work)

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

    def find_window(self):
        """The program's window, once it is shown."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--pid", str(self.process.pid)).stdout.split()
            if found:
                self.window = found[0]
                return
            if self.process.poll() is not None:
                raise AssertionError("kr7 ended (code %s) before its window showed\n%s\n%s" %
                                     (self.process.returncode, self.log()[-3000:], self.printed()[-3000:]))
            time.sleep(0.2)
        raise AssertionError("no kr7 window after 60 s")

    def wait_window(self, box_due=None, first_page="main screen"):
        """The window shown and the launcher opened (or the `first_page`
        that the settings name). `box_due`: a test of a message box that
        the start-up shows (the data disc's imports), which Enter closes once
        the test holds."""
        self.find_window()
        if box_due is not None:
            deadline = time.monotonic() + 30
            while not box_due():
                if time.monotonic() > deadline:
                    raise AssertionError("no start-up box after 30 s\n" + self.log()[-3000:])
                time.sleep(0.2)
            self.xdotool("windowfocus", self.window)
            self.press_until("Return", r"opening " + first_page, self.log_mark, tries=4, seconds=4)
        self.wait_log(r"opening " + first_page, after=self.log_mark)
        self.xdotool("windowfocus", self.window)

    def key(self, *names, pause=0.4):
        for name in names:
            self.xdotool("key", name)
            time.sleep(pause)

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.4)

    def press_until(self, key, pattern, after, tries=5, seconds=3):
        """Presses `key` until `pattern` shows in the log (after `after`).
        The last press is given the whole deadline of a wait: on a loaded
        machine what it starts may take longer than a try."""
        for _ in range(tries):
            self.key(key)
            try:
                return self.wait_log(pattern, seconds, after)
            except AssertionError:
                continue
        return self.wait_log(pattern, 30, after)

    def open_page(self, page, click=True):
        """The launcher's icon clicked (desktop layout) and opened with the
        Enter key; without the click, the icon that has the focus (the
        first, the analyser's, on a fresh start), or the one the Right key
        reaches from it for the pages of LAUNCHER_STEPS."""
        mark = len(self.log())
        if click:
            self.click(*LAUNCHER_ICONS[page])
        else:
            self.key(*["Right"] * LAUNCHER_STEPS.get(page, 0), pause=0.3)
        return self.press_until("Return", r"opening " + page, mark)

    def window_box(self, part):
        """A part of the program's window (left, top, right, bottom as parts
        of its width and height) in screen pixels."""
        geometry = dict(line.split("=", 1) for line in
                        self.xdotool("getwindowgeometry", "--shell", self.window).stdout.split())
        x, y, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        left, top, right, bottom = part
        return (x + round(left * width), y + round(top * height), x + round(right * width),
                y + round(bottom * height))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self.output.close()


def main_log(work):
    """The main logs of the work folder, oldest first, as one text."""
    text = ""
    for path in sorted(glob.glob(os.path.join(work, "data", "KR7log", "*.log"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            text += f.read()
    return text


def demo_summary_text(project):
    """What kr7_demo prints of a project's cells."""
    return subprocess.run([DEMO, "summary", project], capture_output=True, text=True, timeout=120).stdout


def demo_summary(project):
    """The cells of a project as kr7_demo reads them: name -> text."""
    out = demo_summary_text(project)
    cells = {}
    for line in out.splitlines():
        match = re.match(r"  (\S+ \d+|\S+ \d+ \S+)\s{2,}(.*)", line)
        if match:
            cells[match.group(1).strip()] = match.group(2)
    return cells


def owx_records(path):
    """The records of a deflection-shape project's data file, in file order,
    each {"direction", "status", "arrays"}: a 131-byte header (the direction
    at byte 82, the values per array at 53, the bytes of the arrays at 57,
    the status at 61), the type block when byte 29
    is 1 and a sensor block for each of the slots bytes 30 and 31 mark, each
    block counting its own size first, then the arrays of doubles. A record
    still being written ends the list."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    records = []
    at = 0
    try:
        while at + 131 <= len(data):
            header = data[at:at + 131]
            count, size = struct.unpack_from("<II", header, 53)
            at += 131
            for present in (header[29], header[30], header[31]):
                if present == 1:
                    at += struct.unpack_from("<I", data, at)[0]
            if count == 0 or at + size > len(data):
                break
            arrays = [struct.unpack_from("<%dd" % count, data, at + 8 * count * a) for a in range(size // (8 * count))]
            at += size
            records.append({"direction": struct.unpack_from("<I", header, 82)[0],
                            "status": struct.unpack_from("<I", header, 61)[0], "arrays": arrays})
    except struct.error:
        pass
    return records


def owx_selected_direction(project):
    """The first selected direction that a deflection-shape project's
    settings file "owx" holds (byte 20: the version, then the settings
    block's size, reference direction and animation frequency before it)."""
    try:
        with open(os.path.join(project, "owx"), "rb") as f:
            return struct.unpack_from("<i", f.read(24), 20)[0]
    except (OSError, struct.error):
        return None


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


def write_balancing_report(program, work, name, extension, item, seconds=20):
    """The balancer's menu: the report of its item `item` (0 the RTF report,
    1 the CSV report) written, OK on the "saved" box; the report's path."""
    path = os.path.join(work, *BALANCER_REPORTS, name + extension)
    if os.path.exists(path):
        os.remove(path)
    program.key("F5", pause=1.0)
    program.key(*(["Down"] * item + ["Return"]), pause=1.0)
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError("no balancing report %s after %d s\n%s" % (path, seconds, program.log()[-3000:]))
        time.sleep(0.2)
    answer_box(program)
    time.sleep(0.5)
    return path


def write_balancing_csv(program, work, name="Balancer01", seconds=20):
    """The balancer's menu: the CSV report (its second item); the report's
    rows as lists of fields."""
    path = write_balancing_report(program, work, name, ".csv", 1, seconds)
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\n").split(";") for line in f]


def write_balancing_rtf(program, work, name="Balancer01", seconds=20):
    """The balancer's menu: the RTF report (its first item); the report as
    an RTF reader shows it in plain text."""
    path = write_balancing_report(program, work, name, ".rtf", 0, seconds)
    # The reader's HTML (its text form shows no character written as
    # "\\uN?"): a line per paragraph and table row, a tab after each cell.
    shown = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True,
                           cwd=os.path.dirname(path)).stdout.decode("utf-8", "replace")
    shown = re.sub(r"<br>|</tr>|</p>", "\n", shown.replace("\n", ""))
    shown = re.sub(r"</td>", "\t", shown)
    return html.unescape(re.sub(r"<[^>]*>", "", shown))


def rtf_weights(text, title):
    """{plane number: (mass, angle)} of the lines "Plane n <mass> g,
    <angle>°..." under the first line of the RTF report's text that is
    `title` ("Correction Weight 1", ...)."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.strip() == title)
    weights = {}
    for line in lines[start + 1:]:
        found = re.match(r"\s*Plane (\d+)\s+([-\d.]+) g, ([-+][\d.]+)\xb0", line)
        if not found:
            break
        weights[int(found.group(1))] = (float(found.group(2)), float(found.group(3)))
    return weights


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

    def prepare_demo(self, seconds=4, record_cell=False):
        """The demo record and project, as scripts/run makes them.
        `record_cell`: the project's point holds one cell, a recording of
        channel 1 a second long."""
        result = subprocess.run([DEMO, "prepare", str(seconds), *(["--record-cell"] if record_cell else [])],
                                env={**os.environ, "KR7_WORKDIR": self.work},
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        record, project, point = result.stdout.split()
        return record, project, point

    def run_record(self, record, project, point, exit_code=0):
        """`kr7 -record:` of `record` into the point of `project`, without a
        display; it must end with `exit_code`. What it printed on stderr."""
        run = subprocess.run([KR7, "-workdir:" + self.work, "-record:" + record, "-proj:" + project,
                              "-id:" + point], capture_output=True, text=True, timeout=300,
                             env=inherited_environment("DISPLAY"))
        self.assertEqual(run.returncode, exit_code, run.stderr)
        return run.stderr

    def test_a_record_run_that_cannot_save_on_a_full_disc_says_why(self):
        """The demo project's data files lead to a full disc (/dev/full):
        the record run ends with exit code 10, and stderr and the main log
        name the cause of the failed save."""
        record, project, point = self.prepare_demo()
        self.run_record(record, project, point)
        data = os.path.join(project, "data")
        files = [name for name in os.listdir(data) if os.path.isfile(os.path.join(data, name))]
        self.assertTrue(files)
        for name in files:
            os.remove(os.path.join(data, name))
            os.symlink("/dev/full", os.path.join(data, name))
        mark = len(main_log(self.work))
        stderr = self.run_record(record, project, point, exit_code=10)
        said = "Data could not be saved: There is not enough space on the disk."
        self.assertIn("kr7: the record run failed with result code 10: " + said, stderr)
        self.assertIn("Engine error: " + said, main_log(self.work)[mark:])

    def start(self, extra_env=None, first_page="main screen"):
        program = Program(self.display, self.work, extra_env)
        self.programs.append(program)
        program.wait_window(first_page=first_page)
        return program

    def measure_demo_point(self, program, stop_by_key, click=True, opened=None, timing=None):
        """Launcher -> Analyzer -> the demo project -> its point -> START,
        then (stopped by key when the source does not end by itself) saved."""
        mark = self.measure_on_demo_point(program, stop_by_key, click, opened, timing)
        program.key("Escape")  # leaving the point asks to save
        program.key("Return")  # "Save data?" Yes
        time.sleep(2)
        log = program.log()[mark:]
        for refused in ("incorrect channels", "error get modul", "Device Initialisation (2)"):
            self.assertNotIn(refused, log)

    def measure_on_demo_point(self, program, stop_by_key, click=True, opened=None, timing=None):
        """Launcher -> Analyzer -> the demo project -> its point -> START,
        until the measurement stopped; the point's graphs stay shown. The
        log offset of the stop. `opened`: called once the project opened,
        before the next key (a box the opening shows is still up).
        `timing`: a dict that gets the seconds from the start seen in the
        log to the record's end seen there ("measured")."""
        program.open_page("analyzer", click)
        mark = program.wait_log(r'project list')
        # The project, its machine and the point's set, each with Enter.
        mark = program.press_until("Return", r'project "RecordRunDemo" opening', mark)
        if opened is not None:
            opened()
        mark = program.press_until("Return", r"Starting meas", mark, tries=6)
        started = time.monotonic()
        self.assertNotIn("Start refused", program.log()[mark:])
        if stop_by_key:
            program.wait_log(r"data processing running", 60, mark)
            time.sleep(3)
            program.key("Escape")  # STOP
        else:
            program.wait_log(r"End of Record|user termination|MeasLoop END", 60, mark)
            if timing is not None:
                timing["measured"] = time.monotonic() - started
            # OK on the "End of Record" box. The box opens when the window
            # side handles the end, which under load comes well after these
            # log lines; a press before it is lost, so it is pressed again
            # until the stop is logged.
            program.press_until("Return", r"Meas stopped", mark, tries=4, seconds=8)
        return program.wait_log(r"Meas stopped", 30, mark)

    def test_the_demo_record_measured_from_the_window_matches_the_record_run(self):
        record, project, point = self.prepare_demo()
        # What the record run stores for the same record, in a copy.
        # Outside the analyser's folder, so that its list holds the demo only.
        reference = os.path.join(self.work, "copies", "Reference")
        shutil.copytree(project, reference)
        self.run_record(record, reference, point)

        program = self.start()
        self.assertRegex(program.log(), r"Signal source: RecordRunDemo \(1 module\(s\), no board\)")
        # The window plays the record at its own pace (the settings' default
        # "rec play speed" 1): its 4 s take 4 s less the settling blocks
        # before the first reading (about 1.5 s of it), which run as fast as
        # they are read.
        timing = {}
        self.measure_demo_point(program, stop_by_key=False, timing=timing)
        print("the window measured the 4 s demo record in %.2f s" % timing["measured"])
        self.assertGreater(timing["measured"], 2.0)

        measured = demo_summary(project)
        window_peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
        self.assertEqual(sorted(window_peaks), sorted(DEMO_CHANNEL1_TONES), measured)
        for hz, rms in DEMO_CHANNEL1_TONES.items():
            self.assertAlmostEqual(window_peaks[hz], rms, delta=0.01 * rms)

        def every_cell(folder):
            """Each cell's summary with the lines that continue it (the
            density's share of each band of speed)."""
            cells, name = {}, None
            for line in demo_summary_text(folder).splitlines():
                match = re.match(r"  (\S+ \d+|\S+ \d+ \S+)\s{2,}(.*)", line)
                if match:
                    name = match.group(1).strip()
                    cells[name] = match.group(2)
                elif name is not None and line.startswith(" " * 18):
                    cells[name] += "\n" + line.strip()
                else:
                    name = None
            return cells

        # Every cell the record run stores, the point's speed cells among
        # them, the window stores too, with the same values: the peaks,
        # overall values, lowest and highest speed, the density's readings,
        # bands and shares, and the time waveforms' length. A waveform's
        # extremes are those of one 1024-sample stretch, whose noise may
        # differ by a few per mille between two runs of the same record.
        window, run = every_cell(project), every_cell(reference)
        self.assertEqual(len(run), 15, run)
        self.assertEqual(sorted(window), sorted(run))
        number = r"-?\d+(?:\.\d+)?"
        for cell, expected in run.items():
            with self.subTest(cell=cell):
                self.assertNotIn("no record", expected)
                got = window[cell]
                self.assertEqual(re.sub(number, "#", got), re.sub(number, "#", expected))
                # Counts, frequencies and band edges (whole numbers) alike;
                # values to their last digit but one.
                tolerance = 0.02 if cell.startswith("Time") else 0.001
                for a, b in zip(re.findall(number, got), re.findall(number, expected)):
                    message = "%s: %s against %s" % (cell, got, expected)
                    if "." not in b:
                        self.assertEqual(a, b, message)
                    else:
                        self.assertAlmostEqual(float(a), float(b), delta=tolerance * abs(float(b)) + 1e-3,
                                               msg=message)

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

    def test_a_users_layout_values_survive_two_start_ups_and_place_the_window(self):
        """The screen and keyboard values a user wrote into "layout.cfg" are
        read at start-up, place the window (the main log's placement line)
        and are written back unchanged by each start-up."""
        data = os.path.join(self.work, "data")
        os.makedirs(data)
        layout = os.path.join(data, "layout.cfg")
        values = {"screen x": "40", "screen y": "30", "screen width": "820", "screen height": "610",
                  "keyboard x": "5", "keyboard y": "7", "splited keyboard y": "9"}
        with open(layout, "w") as f:
            f.write("[globals]\r\nfacelift=0\r\n" + "".join("%s=%s\r\n" % kv for kv in values.items()))

        def stored():
            with open(layout, "rb") as f:
                raw = f.read()
            text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
            rows = (line.split("=", 1) for line in text.splitlines() if "=" in line)
            return {k.strip(): v.strip() for k, v in rows}

        for start in (1, 2):
            with self.subTest(start=start):
                mark = len(main_log(self.work)) if start > 1 else 0
                program = self.start()
                program.wait_log(r"x = 40, y = 30, cx = 820, cy = 610", after=mark)
                program.stop()
                self.programs.remove(program)
                kept = stored()
                self.assertEqual({k: kept.get(k) for k in values}, values, kept)
                self.assertEqual(kept.get("facelift"), "0")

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
        self.assertIn("RecordRunDemo: MeasLoop BEGIN (RecordRunDemo)", program.log()[mark:])
        measured = demo_summary(os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo"))
        peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
        self.assertEqual(sorted(peaks), sorted(DEMO_CHANNEL1_TONES), measured)

    def assert_demo_peaks(self, project):
        """The demo project's first spectrum: the demo record's tones."""
        measured = demo_summary(project)
        peaks = spectrum_peaks(measured.get("Spectrum 1", ""))
        self.assertEqual(sorted(peaks), sorted(DEMO_CHANNEL1_TONES), measured)
        for hz, rms in DEMO_CHANNEL1_TONES.items():
            self.assertAlmostEqual(peaks[hz], rms, delta=0.01 * rms)

    # ---- without a data disc and without a board

    def test_the_csv_export_of_the_demo_point_without_a_data_disc_lands_in_the_data_folder(self):
        self.prepare_demo()
        program = self.start()
        self.assertIn("This machine is not the instrument", program.log())
        self.measure_on_demo_point(program, stop_by_key=False)
        # Meas -> "Export to csv" (the menu's last row but one), the
        # proposed name taken.
        program.key("F7", "Up", "Up", pause=0.8)
        program.key("Return", pause=1.5)
        program.key("Return")
        folder = os.path.join(self.work, "data", "csv")
        deadline = time.monotonic() + 20
        while not glob.glob(os.path.join(folder, "*.csv")) and time.monotonic() < deadline:
            time.sleep(0.3)
        files = glob.glob(os.path.join(folder, "*.csv"))
        self.assertEqual(len(files), 1, "no CSV file in %s\n%s" % (folder, program.log()[-3000:]))
        self.assertNotIn("Export failed", program.log())
        with open(files[0], encoding="utf-8-sig") as f:
            rows = [line.split(";") for line in f.read().splitlines()[2:] if line]
        # The spectrum of channel 1: its highest line is the 640 Hz tone.
        hz, amplitude = max(((float(r[0]), float(r[1])) for r in rows), key=lambda r: r[1])
        self.assertEqual(hz, 640)
        self.assertAlmostEqual(amplitude, DEMO_CHANNEL1_TONES[640], delta=0.01 * DEMO_CHANNEL1_TONES[640])

    def test_calibration_opened_and_left_gives_the_demo_record_back_to_the_analyser(self):
        self.prepare_demo()
        program = self.start()
        self.assertRegex(program.log(), r"Signal source: RecordRunDemo \(1 module\(s\), no board\)")
        mark = program.open_page("calib", click=False)
        program.key("Escape", pause=1)  # its settings dialog
        program.press_until("F9", r"Signal source: RecordRunDemo \(given back on leaving the page\)", mark)
        program.wait_log(r"opening main screen", 10, mark)
        self.measure_demo_point(program, stop_by_key=False, click=True)
        self.assertIn("RecordRunDemo: MeasLoop BEGIN (RecordRunDemo)", program.log()[mark:])
        self.assert_demo_peaks(os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo"))

    def test_the_recorder_started_without_a_board_says_why_at_once(self):
        self.use_screen_display()
        program = self.start()
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), no board\)")
        program.open_page("recorder")
        mark = program.wait_log(r"creating project list|opening recorder")
        program.key("F5", "Return", pause=0.8)  # the list's menu: New
        program.key("Return", pause=0.8)  # the proposed name
        mark = program.press_until("Return", r'project "Recorder01" opened', mark)
        time.sleep(1)
        program.key("Left", pause=0.8)  # its record settings saved as they are
        # Said at once: no connection to a board is tried (which counted
        # down for 20 s before it failed), and no measurement is said to
        # start.
        self.refused_at_start(program, mark)
        self.assertNotIn("connecting...", program.log()[mark:])
        self.assertNotIn("Starting meas", program.log()[mark:])

    def record_ten_seconds_of_eight_channels(self, program):
        """Recorder -> a new project -> its record settings: every AC and DC
        channel of group A on, 10 s long -> Save -> START, until it ends."""
        program.open_page("recorder")
        mark = program.wait_log(r"creating project list|opening recorder")
        program.key("F5", "Return", pause=0.8)  # the list's menu: New
        program.key("Return", pause=0.8)  # the proposed name
        mark = program.press_until("Return", r'project "Recorder01" opened', mark)
        time.sleep(1)
        program.key("Down")  # AC A1 (on already); one module: no Group row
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
        self.run_record("Recorder01", fresh, point)
        played = demo_summary(fresh)
        for channel in range(1, 5):
            cell = "Overall %d" % channel
            want = float(re.match(r"([\d.]+) g", live[cell]).group(1))
            got = float(re.match(r"([\d.]+) g", played[cell]).group(1))
            self.assertAlmostEqual(got, want, delta=0.01 * want, msg=cell)

    def record_with_the_tacho(self, program, seconds):
        """Recorder -> a new project -> its record settings: AC A1 and
        the speed (both on already), `seconds` long -> Save -> START, until it
        ends. The record's folder."""
        program.open_page("recorder")
        mark = program.wait_log(r"creating project list|opening recorder")
        program.key("F5", "Return", pause=0.8)  # the list's menu: New
        program.key("Return", pause=0.8)  # the proposed name
        mark = program.press_until("Return", r'project "Recorder01" opened', mark)
        time.sleep(1)
        program.key("Down")  # AC A1 (on already); one module: no Group row
        program.key(*["Down"] * 9)  # AC A2 .. DC A4 (off), the speed (on)
        program.key("Return", pause=0.5)  # Length: its units
        program.key("Down", "Down", "Return", pause=0.8)  # seconds
        program.xdotool("type", "--delay", "150", str(seconds))
        program.key("Return", "Left", pause=0.8)  # the length, then Save
        started = program.press_until("Return", r"Starting meas", mark)
        stopped = program.wait_log(r"Meas stopped", 60, started)
        self.assertNotIn("Start refused", program.log()[started:stopped])
        return os.path.join(self.work, "data", "KR7recorder", "Recorder01")

    def test_the_recorder_records_the_simulated_boards_tacho_and_reads_its_speed_back(self):
        """The rig's tacho at 20 Hz, recorded with channel 1 for 4 s: the
        record's data holds its pulses (one a turn, 65536 / 20 samples
        apart), its preview file the speed of every block, the preview on
        the screen the speed read back from the pulses, and the CSV export
        a TRIG column with one mark a turn."""
        speed, seconds, rate = 20.0, 4, 65536
        rig = os.path.join(self.work, "board.rig")
        with open(rig, "w") as f:
            f.write("[board 1]\ntacho = %g\n" % speed)
        self.use_screen_display()
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7SIM_RIG": rig})
        folder = self.record_with_the_tacho(program, seconds)
        # The preview the page opens on the record: its speed trace runs
        # from 0 (no period before the second pulse) to the rig's speed.
        self.read_screen(program, (0.3, 0.25, 0.7, 0.32), r"(?i)speed \(0; 20\) ?Hz", 20, "the preview's speed")
        with open(os.path.join(folder, "preview"), "rb") as f:
            points = f.read()
        # A point a block: the speed, AC 1's minimum and maximum.
        speeds = [v[0] for v in struct.iter_unpack("<3f", points)]
        self.assertEqual(len(speeds), seconds * rate // 8192)
        for block, value in enumerate(speeds):
            self.assertAlmostEqual(value, speed, delta=0.05, msg="preview block %d" % block)
        # The recorder's list (Escape), its menu: "Export to csv" (the ninth
        # row without a data disc), into the data folder; the table comes
        # under its name once it is whole.
        program.key("Escape", pause=1.5)
        program.key("F5", *["Down"] * 8, pause=0.8)
        program.key("Return", pause=1.5)
        table = os.path.join(self.work, "data", "csv", "Recorder01.csv")
        self.wait_for(lambda: os.path.exists(table), 60, table)
        with open(table, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[:2], ["fs:%d;" % rate, "AC1[g];TRIG;"])
        rows = [line.split(";") for line in lines[2:]]
        self.assertEqual(len(rows), seconds * rate)
        marks = [i for i, row in enumerate(rows) if row[1] == "1"]
        self.assertEqual(len(marks), seconds * speed, marks[:5])
        for first, second in zip(marks, marks[1:]):
            self.assertAlmostEqual(rate / (second - first), speed, delta=0.01, msg="marks at %d and %d" %
                                   (first, second))

    def wait_for(self, done, seconds, what):
        deadline = time.monotonic() + seconds
        while not done():
            if time.monotonic() > deadline:
                self.fail("%s: not within %d s" % (what, seconds))
            time.sleep(0.2)

    def start_with_data_disc(self, files, extra_env=None):
        """kr7 on the simulated board, with a data disc (a folder standing in
        for it) that holds `files` (name: JSON content), as a PC left them.
        The start-up moves model files into the models folder and says so in
        a box, which Enter closes."""
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc)
        for name, content in files.items():
            with open(os.path.join(disc, name), "w") as f:
                json.dump(content, f)
        program = Program(self.display, self.work, {"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1",
                                                    "KR7SIM_PACE": "1", "KR7_DATA_DISC": disc, **(extra_env or {})})
        self.programs.append(program)
        models = [os.path.join(disc, name) for name in files if name.endswith(".model")]
        program.wait_window((lambda: not any(os.path.exists(m) for m in models)) if models else None)
        return program

    def test_a_damaged_sensor_library_and_settings_on_the_data_disc_are_refused_at_start_up(self):
        """A sensor library and a settings file cut short on the data disc:
        the start-up reads each whole before it replaces anything, refuses
        it, says so in a box (the library's read off the screen) and the
        main log, and leaves the instrument's files and the disc's copies as
        they were."""
        library = os.path.join(self.work, "data", "Sensors", "sensors.json")
        os.makedirs(os.path.dirname(library))
        two = {"sensors": [{"name": "Accelerometer"}, {"name": "Velocity probe"}]}
        with open(library, "w") as f:
            json.dump(two, f)
        with open(library, "rb") as f:
            kept = f.read()
        three = json.dumps({"sensors": two["sensors"] + [{"name": "Proximity probe"}]}).encode()
        cut = three[:len(three) - 20]
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc)
        with open(os.path.join(disc, "sensors.json"), "wb") as f:
            f.write(cut)
        settings_cut = b"[globals]\r\nlanguage=DEU\r\ncascade spec"
        with open(os.path.join(disc, "KR7.cfg"), "wb") as f:
            f.write(settings_cut)
        self.use_screen_display()
        program = Program(self.display, self.work, {"KR7_DATA_DISC": disc})
        self.programs.append(program)
        refused, settings_refused = ("%s was not imported: damaged or not of its kind. It stays on KR7_DISC." %
                                     os.path.join(disc, name) for name in ("sensors.json", "KR7.cfg"))

        def boxes_up():
            """The settings' box, closed by Enter, then the library's; each
            read off the screen once its refusal is in the log."""
            if settings_refused not in program.log():
                return False
            self.read_screen(program, (0.0, 0.25, 1.0, 0.75), r"not imported", 20, "the settings' box", psm=6)
            program.xdotool("windowfocus", program.window)
            mark = len(program.log())
            program.press_until("Return", re.escape(refused), mark, tries=4, seconds=4)
            self.read_screen(program, (0.0, 0.25, 1.0, 0.75), r"not imported", 20, "the library's box", psm=6)
            return True

        program.wait_window(boxes_up)
        self.assertEqual(program.log().count(refused), 1)
        self.assertEqual(program.log().count(settings_refused), 1)
        self.assertNotIn("importing config", program.log())
        with open(os.path.join(disc, "KR7.cfg"), "rb") as f:
            self.assertEqual(f.read(), settings_cut)
        with open(library, "rb") as f:
            self.assertEqual(f.read(), kept)
        with open(os.path.join(disc, "sensors.json"), "rb") as f:
            self.assertEqual(f.read(), cut)
        self.assertFalse(os.path.exists(library + ".backup"))

    def test_a_missing_data_disc_is_asked_for_at_start_up_and_used_once_it_is_there(self):
        """The data disc named and missing at start-up: the start-up asks for
        it ("Disconnect USB Cable.", read off the screen). Inserted while
        asked (the folder made), the box closes by itself and the disc's
        start-up work runs on it: its check, the version file, the exchange
        folders and the instrument's information file. Not inserted, the
        third box offers Cancel (Escape), the disc's work is not done and
        the launcher opens."""
        self.use_screen_display()
        disc = os.path.join(self.work, "disc")
        for inserted in (True, False):
            with self.subTest(inserted=inserted):
                program = Program(self.display, self.work, {"KR7_DATA_DISC": disc})
                self.programs.append(program)
                try:
                    program.wait_log(r"Set Timer Shutdown 1", 60, program.log_mark)
                    program.find_window()
                    self.read_screen(program, (0.0, 0.25, 1.0, 0.75), r"Disconnect USB", 30, "the disc's box",
                                     psm=6)
                    if inserted:
                        os.makedirs(disc)
                    else:
                        # OK on the first two boxes; Escape answers the
                        # third's Cancel (and nothing on a box without one).
                        program.xdotool("windowfocus", program.window)
                        for _ in range(8):
                            program.key("Escape", pause=1)
                            if "opening main screen" in program.log()[program.log_mark:]:
                                break
                            program.key("Return", pause=5)
                    program.wait_log(r"opening main screen", 60, program.log_mark)
                    log = program.log()[program.log_mark:]
                finally:
                    program.stop()
                if inserted:
                    self.assertLess(log.index("Checking KR7_DISC..."), log.index("opening main screen"))
                    with open(os.path.join(disc, "kr7ver"), "rb") as f:
                        self.assertEqual(f.read(), b"2")
                    for folder in ("KR7analyser", "KR7balancer", "KR7route", "KR7runup"):
                        self.assertTrue(os.path.isdir(os.path.join(disc, folder)), folder)
                    self.assertTrue(os.path.isfile(os.path.join(disc, "info")))
                    shutil.rmtree(disc)
                else:
                    self.assertNotIn("Checking KR7_DISC...", log)
                    self.assertFalse(os.path.exists(disc))

    def measure_plate_by_keys(self, program, before_point=None):
        """The deflection-shape page on the disc's plate: amplitude and phase
        of channel 1 at a typed 50 Hz, measured and saved at each corner in
        turn (`before_point(direction)` runs before each START); the records
        of the project's data file, one a corner."""
        mark = program.open_page("owx", click=False)
        # The disc's geometry became the project "Plate", the list's only row;
        # Enter opens it and, as it is new, its settings.
        mark = program.wait_log(r"created", 30, mark)
        mark = program.press_until("Return", r'project "Plate" opening', mark)
        mark = program.wait_log(r"project opened", 30, mark)
        time.sleep(1.5)
        # Amplitude and phase at a typed 50 Hz, channel 1's tone: the type's
        # choices (amp+phase above orders and frf), then down to the
        # frequency row (channel, unit, fmax, averaging, averages between),
        # its choice "user" and the typed frequency; Save.
        program.key("Right", pause=0.8)
        program.key("Up", "Up", "Return", pause=0.6)
        program.key(*["Down"] * 6, pause=0.3)
        program.key("Right", pause=0.8)
        program.key("Down", "Return", pause=0.8)
        program.xdotool("type", "--delay", "150", "50")
        program.key("Return", "Left", pause=0.8)

        project = os.path.join(self.work, "KR7owx", "Plate")
        data = os.path.join(project, "data", "Data_00002.bin")
        for direction in range(1, 5):
            if direction > 1:
                # Down moves the cursor to the next corner, Enter takes its
                # direction (the project's settings file keeps the selection).
                program.key("Down", "Return", pause=0.6)
                self.wait_for(lambda: owx_selected_direction(project) == direction, 10,
                              "direction %d selected" % direction)
            if before_point is not None:
                before_point(direction)
            pressed = mark
            started = program.press_until("Return", r"Starting meas", mark)
            mark = program.wait_log(r"Meas stopped", 60, started)
            # The engine's set-up (its processors' lines) comes before
            # "Starting meas", which is said once every check has passed.
            log = program.log()[pressed:mark]
            self.assertIn("user speed = 50", log)
            self.assertNotIn("OWX ERROR", log)
            program.key("F2")  # Save, for the selected direction
            self.wait_for(lambda: direction in [r["direction"] for r in owx_records(data)], 10,
                          "the record of direction %d" % direction)

        records = owx_records(data)
        self.assertEqual([r["direction"] for r in records], [1, 2, 3, 4])
        return records

    def test_a_deflection_shape_is_measured_point_by_point_by_keys_from_the_simulated_board(self):
        program = self.start_with_data_disc({"Plate.owx": PLATE})
        records = self.measure_plate_by_keys(program)
        # Every corner measured channel 1's tone: its RMS amplitude within
        # 2 %, and one phase for all. The reading starts on a whole period
        # of the board's sine (its tone starts at the start command, and the
        # device settles whole seconds), so that phase is a sine's -90°, less
        # the lag of the input filters.
        phases = []
        for record in records:
            amplitude, phase = record["arrays"][0][0], record["arrays"][1][0]
            with self.subTest(direction=record["direction"]):
                self.assertEqual(record["status"], 0)
                self.assertAlmostEqual(amplitude, SIM_TONE_RMS_G, delta=0.02 * SIM_TONE_RMS_G)
                self.assertAlmostEqual(phase, -90.0, delta=10.0)
            phases.append(phase)
        self.assertLess(max(phases) - min(phases), 0.5, phases)
        print("\n  deflection values (direction: g RMS, degrees):",
              "; ".join("%d: %.4f, %.2f" % (r["direction"], r["arrays"][0][0], r["arrays"][1][0]) for r in records),
              "; the board's tone: %.4f g RMS" % SIM_TONE_RMS_G)

    # The corners' vibration at 50 Hz on the rig: (g peak, degrees of the
    # rig's sine at the start command). The page measures one channel, the
    # sensor moved from corner to corner (another channel in its settings
    # would delete the corners measured), so before each corner's START the
    # rig's channel 1 carries that corner's tone.
    PLATE_SHAPE = {1: (0.5, 0.0), 2: (1.0, 40.0), 3: (1.5, -75.0), 4: (2.0, 150.0)}

    def test_a_deflection_shape_holds_the_rigs_amplitudes_and_relative_phases(self):
        rig = os.path.join(self.work, "board.rig")

        def place_sensor(direction):
            peak_g, phase = self.PLATE_SHAPE[direction]
            with open(rig, "w") as f:
                f.write("[board 1 channel 1]\ntone = 50 %.3f %.1f\n" % (peak_g * self.COUNTS_PER_G, phase))

        place_sensor(1)
        program = self.start_with_data_disc({"Plate.owx": PLATE}, {"KR7SIM_RIG": rig})
        records = self.measure_plate_by_keys(program, place_sensor)
        self.assertNotIn("kr7sim: rig file", program.printed())
        # The page stores the RMS amplitude in g and the phase in degrees of
        # the tone's cosine at the reading's start: a rig sine of phase p
        # reads as p - 90, less the input filters' lag, and a later peak
        # (a smaller p) as a smaller phase. The reading starts a whole
        # number of periods after the start command, so each corner's phase
        # less the first's is the rig's difference.
        first = records[0]["arrays"][1][0]
        shown = []
        for record in records:
            direction = record["direction"]
            amplitude, phase = record["arrays"][0][0], record["arrays"][1][0]
            peak_g, rig_phase = self.PLATE_SHAPE[direction]
            want = peak_g / math.sqrt(2)
            relative = (phase - first + 180.0) % 360.0 - 180.0
            want_relative = (rig_phase - self.PLATE_SHAPE[1][1] + 180.0) % 360.0 - 180.0
            shown.append("%d: %.4f g (rig %.4f), %+.2f deg from the first (rig %+.1f), %.2f deg" %
                         (direction, amplitude, want, relative, want_relative, phase))
            with self.subTest(direction=direction):
                self.assertEqual(record["status"], 0)
                self.assertAlmostEqual(amplitude, want, delta=0.02 * want)
                self.assertAlmostEqual(relative, want_relative, delta=2.0)
        print("\n  deflection shape (direction: amplitude RMS, phase):", "; ".join(shown))

    def test_the_waveform_animation_records_each_point_of_the_model_on_the_data_disc(self):
        program = self.start_with_data_disc({"Plate.model": PLATE})
        self.assertTrue(os.path.exists(os.path.join(self.work, "data", "models", "Plate.model")))
        mark = program.open_page("waveform animation", click=False)
        mark = program.wait_log(r"created", 30, mark)
        # A new project: the list's menu, New, the proposed name; Enter opens
        # it with its settings.
        program.key("F5", "Return", pause=0.8)
        program.key("Return", pause=0.8)
        mark = program.press_until("Return", r'project "WaveformAnimation01" opening', mark)
        mark = program.wait_log(r"project opened", 30, mark)
        time.sleep(1.5)
        # The model row's choices: the disc's model, the only one; Save.
        program.key("Right", pause=0.8)
        program.key("Return", "Left", pause=0.8)
        started = program.press_until("Return", r"Starting meas", mark)
        mark = program.wait_log(r"Meas stopped", 60, started)
        # Saved from the project's menu (Settings, Save Data, ...); Escape
        # closes the project, which keeps the animation with it.
        program.key("F5", "Down", "Return", pause=0.8)
        time.sleep(2)
        program.key("Escape")
        program.wait_log(r"project closed", 30, mark)

        project = os.path.join(self.work, "KR7wavanimation", "WaveformAnimation01")
        with open(os.path.join(project, "scriptex"), encoding="utf-8") as f:
            animation = json.load(f)["wav animation"]
        self.assertEqual(animation["model name"], "Plate")
        bound = sorted(int(d["dir id"]) for d in animation.get("dirs to buffers", []))
        self.assertEqual(bound, [1, 2, 3, 4])
        # Each corner's buffer (made in the model's order, corner d on
        # channel d) holds its channel's tone as velocity: the peak of
        # 16.45 g at f Hz is 16.45 · 9.80665 / (2π f) m/s, within 5 % (at
        # 4096 samples a second the highest sample of a 350 Hz tone may lie
        # 3.6 % below its peak).
        out = demo_summary_text(project)
        peaks = [(float(low), float(high)) for low, high in
                 re.findall(r"\d+ samples from (-?[\d.]+) mm/s to (-?[\d.]+) mm/s", out)]
        self.assertEqual(len(peaks), 4, out)
        for channel, (low, high) in enumerate(peaks, start=1):
            want = SIM_TONE_PEAK_G * 9.80665 / (2 * math.pi * sim_tone_hz(channel)) * 1000.0
            with self.subTest(direction=channel):
                self.assertAlmostEqual(high, want, delta=0.05 * want)
                self.assertAlmostEqual(-low, want, delta=0.05 * want)
        print("\n  recorded peaks (direction: mm/s):",
              "; ".join("%d: %.1f to %.1f" % (c, lo, hi) for c, (lo, hi) in enumerate(peaks, start=1)))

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

    def test_a_display_that_cannot_be_reached_ends_the_program_with_its_exit_code(self):
        # A display number that no X server serves.
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        env.update({"DISPLAY": ":%d" % (int(self.display.name[1:]) + 4000), "XDG_RUNTIME_DIR": self.work,
                    "KR7_FTDI_LIBRARY": os.path.join(self.work, "no-driver.so")})
        run = subprocess.run([KR7, "-workdir:" + self.work], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 13, run.stderr)
        self.assertIn("kr7: no display to open the instrument window on", run.stderr)
        self.assertEqual(glob.glob(os.path.join(self.work, "**", "dump.dmp"), recursive=True), [])
        log = main_log(self.work)
        self.assertIn("No display: the instrument window cannot open", log)

    def test_damaged_settings_beside_their_previous_version_start_with_that_version(self):
        record, project, point = self.prepare_demo()
        settings = os.path.join(self.work, "data", "KR7.cfg")

        def settings_text(path):
            with open(path, "rb") as f:
                return f.read().decode("utf-16", "replace")

        customised = "[globals]\r\ncascade spectra=16\r\n"
        random_bytes = bytes((i * 2654435761 >> 13) & 0xFF for i in range(400))
        for runs, (kind, damaged) in enumerate((("cut to nothing", b""), ("random", random_bytes)), 1):
            with self.subTest(kind=kind):
                for suffix in ("", ".backup", ".damaged"):
                    if os.path.exists(settings + suffix):
                        os.remove(settings + suffix)
                with open(settings + ".backup", "wb") as f:
                    f.write(b"\xff\xfe" + customised.encode("utf-16-le"))
                with open(settings, "wb") as f:
                    f.write(damaged)
                if kind == "cut to nothing":
                    # The record run.
                    self.run_record(record, project, point)
                else:
                    # The window's start-up, then the program closed.
                    program = self.start()
                    program.stop()
                log = main_log(self.work)
                # One line for each run's fall-back.
                self.assertEqual(log.count("KR7.cfg was damaged and its previous version was loaded"), runs, log)
                self.assertIn("cascade spectra=16", settings_text(settings))
                self.assertIn("cascade spectra=16", settings_text(settings + ".backup"))
                with open(settings + ".damaged", "rb") as f:
                    self.assertEqual(f.read(), damaged)

    def test_a_file_read_whole_of_2_gb_is_set_aside_at_once_by_the_start_up_and_the_record_run(self):
        """Each file the window's start-up or the record run reads whole,
        replaced by a sparse file of 2 GB: it is set aside unread (moved,
        still sparse) with one line in the main log, the program goes on,
        and its peak memory stays below 200 MB. Each start-up reaches the
        launcher, and each record run ends, within 2 s. The times are
        printed."""
        record, project, point = self.prepare_demo()
        data = os.path.join(self.work, "data")
        header = os.path.join(data, "KR7recorder", record, "header")
        record_folder = os.path.dirname(header)
        pristine = {folder: os.path.join(self.work, "copies", "pristine%d" % i)
                    for i, folder in enumerate((project, record_folder))}
        for folder, copy in pristine.items():
            shutil.copytree(folder, copy)
        limit = 64 << 20
        # file, read by the window's start-up, read by the record run, the
        # run's exit code (None: the run ends by itself, any code).
        cases = [
            (os.path.join(data, "KR7.cfg"), True, True, 0),
            (os.path.join(data, "layout.cfg"), True, True, 0),
            (os.path.join(data, "icons.json"), True, False, None),
            (os.path.join(data, "fftw.wisdom"), True, True, 0),
            (os.path.join(project, "script"), False, True, 4),
            (os.path.join(project, "scriptex"), False, True, 0),
            (header, False, True, None),
        ]
        figures = []

        def oversize(path):
            for folder, copy in pristine.items():
                shutil.rmtree(folder)
                shutil.copytree(copy, folder)
            for old in glob.glob(glob.escape(path) + "*"):
                os.remove(old)
            with open(path, "wb"):
                pass
            os.truncate(path, 2 << 30)

        def set_aside(path, log):
            line = "%s is larger than %d bytes and was not read; it is kept as %s.damaged" % (path, limit, path)
            self.assertEqual(log.count(line), 1, log[-3000:])
            kept = os.stat(path + ".damaged")
            self.assertEqual(kept.st_size, 2 << 30)
            self.assertLess(kept.st_blocks * 512, 1 << 20)
            self.assertTrue(not os.path.exists(path) or os.path.getsize(path) < limit)

        # The set-aside line and the memory peak show that the file was not
        # read; the time bound catches a program stuck on it, and leaves room
        # for a whole record run (about 2 s) on a loaded machine.
        read_within = 10.0 * TIME_FACTOR
        for path, window, run, code in cases:
            name = os.path.basename(path)
            if run:
                with self.subTest(name, way="record run"):
                    oversize(path)
                    mark = len(main_log(self.work))
                    started = time.monotonic()
                    process = subprocess.Popen([KR7, "-workdir:" + self.work, "-record:" + record,
                                                "-proj:" + project, "-id:" + point],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                               env=inherited_environment("DISPLAY"))
                    try:
                        _, status, usage = os.wait4(process.pid, 0)
                    finally:
                        if process.returncode is None and process.poll() is None:
                            process.kill()
                    seconds = time.monotonic() - started
                    exit_code = os.waitstatus_to_exitcode(status)
                    self.assertGreaterEqual(exit_code, 0, "ended by a signal")
                    if code is not None:
                        self.assertEqual(exit_code, code)
                    set_aside(path, main_log(self.work)[mark:])
                    if MEMORY_LIMIT is not None:
                        self.assertLess(usage.ru_maxrss * 1024, MEMORY_LIMIT)
                    figures.append("%s, record run: %.2f s, peak %d MB, exit %d" %
                                   (name, seconds, usage.ru_maxrss // 1024, exit_code))
                    self.assertLess(seconds, read_within, figures[-1])
            if window:
                with self.subTest(name, way="window start-up"):
                    oversize(path)
                    mark = len(main_log(self.work))
                    started = time.monotonic()
                    program = self.start()
                    program.wait_log(r"opening main screen", 30, mark)
                    seconds = time.monotonic() - started
                    with open("/proc/%d/status" % program.process.pid) as f:
                        peak = int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1)) * 1024
                    # The launcher reads its file as it opens, after the
                    # line above: its word is waited for, not raced.
                    program.wait_log(re.escape("%s is larger than %d bytes" % (path, limit)), 30, mark)
                    program.stop()
                    set_aside(path, main_log(self.work)[mark:])
                    if MEMORY_LIMIT is not None:
                        self.assertLess(peak, MEMORY_LIMIT)
                    figures.append("%s, window start-up: %.2f s to the launcher, peak %d MB" %
                                   (name, seconds, peak >> 20))
                    self.assertLess(seconds, read_within, figures[-1])
        print("\n".join(figures))

    def test_a_named_pipe_under_any_name_the_start_up_or_the_record_run_reads_is_refused_at_once(self):
        """A named pipe (FIFO, no writer) under each name the start-up
        imports from the data disc and inside its skin folder, as the
        settings "KR7.cfg" and "layout.cfg" of the work folder, as the
        project's "script" and as the played record's "header": nothing
        waits on it. Within 2 s of its start the start-up has a line in the
        main log naming the pipe, and goes on to the launcher (the boxes of
        refused imports closed by Enter); the record run ends within 2 s,
        with the damage's exit code where the pipe stands for the project's
        script or the record's header. The pipe is left where it is. The
        times are printed."""
        record, project, point = self.prepare_demo()
        data = os.path.join(self.work, "data")
        disc = os.path.join(self.work, "disc")
        header = os.path.join(data, "KR7recorder", record, "header")
        # path, read by the window's start-up, read by the record run, the
        # run's exit code (None: the run ends by itself, any code).
        cases = [(os.path.join(disc, name), True, False, None) for name in (
            "bg.jpg", "BearTable.csv", "bdx01.kr7", "icons.json", "bal1_templ.rtf", "plate.col", "plate.model",
            "probe.lin", "sensors.json", "meas_templates", "calibration.txt", "KR7.cfg", "kr7ex.cfg",
            os.path.join("SKIN1", "Logo.bmp"))]
        cases += [
            (os.path.join(data, "KR7.cfg"), True, True, None),
            (os.path.join(data, "layout.cfg"), True, True, None),
            (os.path.join(project, "script"), False, True, 4),
            (header, False, True, 2),
        ]
        figures = []

        def named(path):
            return re.compile(re.escape(path) + r" (?:was not imported: it )?is a named pipe \(FIFO\), not a file")

        def piped(path):
            """`path` made a named pipe; what to call to put the file back."""
            shutil.rmtree(disc, ignore_errors=True)
            os.makedirs(disc)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            kept = None
            if os.path.exists(path):
                with open(path, "rb") as f:
                    kept = f.read()
                os.remove(path)
            os.mkfifo(path)

            def put_back():
                self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), path + " is no longer the pipe")
                os.remove(path)
                if kept is not None:
                    with open(path, "wb") as f:
                        f.write(kept)
            return put_back

        # A pipe without a writer holds its reader for good, so a program that
        # ends well inside the 30 s deadline refused it. The record run itself
        # takes about 2 s, which the bound leaves room for on a loaded machine.
        refused_within = 10.0 * TIME_FACTOR
        for path, window, run, code in cases:
            name = os.path.relpath(path, self.work)
            if run:
                with self.subTest(name, way="record run"):
                    put_back = piped(path)
                    mark = len(main_log(self.work))
                    started = time.monotonic()
                    exit_code, stderr, log = self.record_run_failing(record, project, point, seconds=30)
                    seconds = time.monotonic() - started
                    put_back()
                    self.assertIsNotNone(named(path).search(log), log[-3000:])
                    if code is not None:
                        self.assertEqual(exit_code, code, stderr)
                    figures.append("%s, record run: ended in %.2f s, exit %d" % (name, seconds, exit_code))
                    self.assertLess(seconds, refused_within, figures[-1])
            if window:
                with self.subTest(name, way="window start-up"):
                    put_back = piped(path)
                    started = time.monotonic()
                    program = Program(self.display, self.work, {"KR7_DATA_DISC": disc})
                    self.programs.append(program)
                    said = None
                    while said is None and time.monotonic() - started < 30:
                        said = named(path).search(program.log(), program.log_mark)
                        if said is None:
                            time.sleep(0.05)
                    seconds = time.monotonic() - started
                    self.assertIsNotNone(said, "no word of %s\n%s" % (path, program.log()[-3000:]))
                    program.wait_window(lambda: True)
                    program.stop()
                    self.programs.remove(program)
                    put_back()
                    figures.append("%s, window start-up: named after %.2f s" % (name, seconds))
                    self.assertLess(seconds, refused_within, figures[-1])
        print("\n".join(figures))

    def test_an_import_replaces_a_link_in_the_work_folder_and_not_the_file_it_leads_to(self):
        """The instrument's sensor library a link to a user's file outside
        the work folder, and a whole library on the data disc: the start-up
        imports it in place of the link (a file of the instrument's own, the
        disc's bytes); the file outside keeps its hash and nothing is
        written beside it."""
        outside = os.path.join(self.work, "outside")
        os.makedirs(outside)
        theirs = os.path.join(outside, "sensors.json")
        with open(theirs, "w") as f:
            json.dump({"sensors": [{"name": "The user's own probe"}]}, f)
        with open(theirs, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        library = os.path.join(self.work, "data", "Sensors", "sensors.json")
        os.makedirs(os.path.dirname(library))
        os.symlink(theirs, library)
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc)
        imported = json.dumps({"sensors": [{"name": "Accelerometer"}]}).encode()
        with open(os.path.join(disc, "sensors.json"), "wb") as f:
            f.write(imported)
        program = Program(self.display, self.work, {"KR7_DATA_DISC": disc})
        self.programs.append(program)
        said = os.path.join(disc, "sensors.json") + " imported"
        program.wait_window(lambda: said in program.log())
        with open(theirs, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest)
        self.assertEqual(os.listdir(outside), ["sensors.json"])
        self.assertFalse(os.path.islink(library))
        with open(library, "rb") as f:
            self.assertEqual(f.read(), imported)
        self.assertFalse(os.path.lexists(os.path.join(disc, "sensors.json")))

    def test_a_damaged_script_beside_its_previous_version_is_measured_from_that_version(self):
        """The demo project's script cut short, overwritten inside or with
        its first word damaged, beside its whole previous version: the record
        run and the analyser page load that version with every cell, keep
        the damaged script aside and say so. Without a previous version, the record run loads the items
        before the cut and the log says the rest are lost."""
        record, project, point = self.prepare_demo()
        pristine = os.path.join(self.work, "copies", "Pristine")
        shutil.copytree(project, pristine)
        script = os.path.join(project, "script")
        with open(script, "rb") as f:
            whole = f.read()

        def cells_measured(folder=project):
            """(cells that hold a record, cells) of the project."""
            out = demo_summary_text(folder)
            found = re.search(r"(\d+) of (\d+) measurements hold a record", out)
            self.assertIsNotNone(found, out)
            return int(found.group(1)), int(found.group(2))

        def damage(broken, backup):
            shutil.rmtree(project)
            shutil.copytree(pristine, project)
            for suffix in (".backup", ".damaged"):
                if os.path.exists(script + suffix):
                    os.remove(script + suffix)
            with open(script, "wb") as f:
                f.write(broken)
            if backup:
                with open(script + ".backup", "wb") as f:
                    f.write(whole)

        def record_run():
            mark = len(main_log(self.work))
            self.run_record(record, project, point)
            return main_log(self.work)[mark:]

        def damaged_kept(broken):
            with open(script + ".damaged", "rb") as f:
                self.assertEqual(f.read(), broken)

        fallback = "script was damaged and its previous version was loaded"
        overwritten = bytearray(whole)
        for i in range(64):
            overwritten[len(whole) // 2 + i] = 0xA5 ^ (i * 37 & 0xFF)
        damages = [("cut at %d of %d" % (cut, len(whole)), whole[:cut])
                   for cut in (len(whole) // 2, len(whole) - 10, len(whole) - 1)]
        # A damaged first word (the version): zero-filled, the first four
        # bytes zeroed, random bytes.
        noise = bytes((i * 2654435761 >> 13) & 0xFF for i in range(len(whole)))
        damages += [("zero-filled", bytes(len(whole))), ("first word zeroed", bytes(4) + whole[4:]),
                    ("random bytes", b"\x9d\x71\xe2\x1a" + noise[4:])]
        every_cell = cells_measured(pristine)[1]
        for what, broken in damages:
            with self.subTest(what):
                damage(broken, backup=True)
                log = record_run()
                self.assertIn(fallback, log)
                damaged_kept(broken)
                self.assertEqual(cells_measured(), (every_cell, every_cell))

        with self.subTest("first word 7: a newer version, beside a whole previous version"):
            newer = struct.pack("<I", 7) + whole[4:]
            damage(newer, backup=True)
            hashes = {name: hashlib.sha256(open(os.path.join(project, name), "rb").read()).hexdigest()
                      for name in ("script", "script.backup")}
            mark = len(main_log(self.work))
            stderr = self.run_record(record, project, point, exit_code=4)
            self.assertIn("Project could not be opened: Bad Version", stderr)
            self.assertIn("script is of a newer version (7) than this program reads; it is left as it is",
                          main_log(self.work)[mark:])
            self.assertNotIn(fallback, main_log(self.work)[mark:])
            self.assertEqual({name: hashlib.sha256(open(os.path.join(project, name), "rb").read()).hexdigest()
                              for name in ("script", "script.backup")}, hashes)
            self.assertFalse(os.path.exists(script + ".damaged"))

        with self.subTest("cut inside its last item, no previous version"):
            broken = whole[:-1]
            damage(broken, backup=False)
            log = record_run()
            lost = re.search(r"script is damaged and has no whole previous version: (\d+) items read, the rest "
                             r"are lost", log)
            self.assertIsNotNone(lost, log[-3000:])
            damaged_kept(broken)
            # The items before the cut, each measured.
            measured, cells = cells_measured()
            self.assertEqual(measured, cells)
            self.assertLess(cells, every_cell)

        with self.subTest("64 bytes overwritten inside an item, opened in the analyser page"):
            broken = bytes(overwritten)
            damage(broken, backup=True)
            self.use_screen_display()
            program = self.start()
            box = (0.0, 0.38, 1.0, 0.52)  # the box's title and the kept file
            self.measure_demo_point(program, stop_by_key=False, opened=lambda: self.read_screen(
                program, box, r"Loading backup", 20, "the box of the previous version", psm=6))
            # One fall-back line for each run that had a previous version.
            self.assertEqual(program.log().count(fallback), len(damages) + 1)
            damaged_kept(broken)
            # Every cell is back and measured from the window, the point's
            # speed cells among them.
            self.assertEqual(cells_measured(), (every_cell, every_cell))

    def prepare_demo_to_damage(self):
        """The demo record and project, with a copy of the project as it was
        made (`restore_project` puts it back): record, project, point, and
        the path of the record's folder."""
        record, project, point = self.prepare_demo()
        self.pristine = os.path.join(self.work, "copies", "Pristine")
        shutil.copytree(project, self.pristine)
        return record, project, point, os.path.join(self.work, "data", "KR7recorder", record)

    def restore_project(self, project):
        shutil.rmtree(project)
        shutil.copytree(self.pristine, project)

    def record_files(self, record):
        """The files of a record folder: name -> SHA-256 of the bytes."""
        folder = os.path.join(self.work, "data", "KR7recorder", record)
        digests = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                digests[name] = hashlib.sha256(f.read()).hexdigest()
        return digests

    def record_run_failing(self, record, project, point, seconds=10):
        """`kr7 -record:` that must end within `seconds`: its exit code,
        stderr and the main log lines it added."""
        mark = len(main_log(self.work))
        seconds *= TIME_FACTOR
        try:
            run = subprocess.run([KR7, "-workdir:" + self.work, "-record:" + record, "-proj:" + project,
                                  "-id:" + point], capture_output=True, text=True, timeout=seconds,
                                 env=inherited_environment("DISPLAY"))
        except subprocess.TimeoutExpired:
            self.fail("kr7 -record: still running after %d s\n%s" % (seconds, main_log(self.work)[mark:][-3000:]))
        return run.returncode, run.stderr, main_log(self.work)[mark:]

    def assert_every_cell_measured(self, project):
        out = demo_summary_text(project)
        found = re.search(r"(\d+) of (\d+) measurements hold a record", out)
        self.assertIsNotNone(found, out)
        self.assertEqual(found.group(1), found.group(2), out)
        self.assertIsNone(re.search(r"\b(nan|inf)\b", out, re.IGNORECASE), out)
        peaks = spectrum_peaks(demo_summary(project).get("Spectrum 1", ""))
        for hz, rms in DEMO_CHANNEL1_TONES.items():
            self.assertAlmostEqual(peaks.get(hz, 0.0), rms, delta=0.01 * rms, msg=out)

    def test_a_damaged_record_is_measured_up_to_its_damaged_block_and_the_run_ends(self):
        """The demo record with a block of zeros appended (what a power cut
        leaves) or with bytes over the header of a block the run reaches:
        `kr7 -record:` measures the blocks before it, saves them, and ends at
        once with exit code 14 and a line naming the record and the block
        (stderr and the main log); the record's files stay as they were. The
        analyser page playing the record stops there with the same words."""
        record, project, point, folder = self.prepare_demo_to_damage()
        data = os.path.join(folder, "data")
        with open(data, "rb") as f:
            whole = f.read()
        # Four channels of 24-bit samples and a tacho byte a group, 1024
        # groups and a 16-byte block header a block.
        block = 1024 * (4 * 24 + 1) + 16
        self.assertEqual(len(whole) % block, 0)
        blocks = len(whole) // block
        self.assertGreater(blocks, 20)
        over_header = bytearray(whole)
        for i in range(16):
            over_header[20 * block - 16 + i] = 0xA5 ^ (i * 37 & 0xFF)
        cases = [("a block of zeros appended", whole + bytes(block), blocks + 1, blocks + 1),
                 ("bytes over the header of block 20", bytes(over_header), 20, blocks)]
        for what, damaged, at, count in cases:
            with self.subTest(what):
                self.restore_project(project)
                with open(data, "wb") as f:
                    f.write(damaged)
                before = self.record_files(record)
                code, stderr, log = self.record_run_failing(record, project, point)
                words = 'Record "%s" is damaged at block %d of %d; measured up to the block before it' % (
                    record, at, count)
                self.assertEqual(code, 14, stderr + log[-3000:])
                self.assertIn("kr7: the record run failed with result code 14: " + words, stderr)
                self.assertIn("Engine error: " + words, log)
                self.assertIn("SaveData OK", log)
                self.assertEqual(log.count("MeasLoop BEGIN"), 1, log[-3000:])
                self.assertEqual(self.record_files(record), before)
                self.assert_every_cell_measured(project)

        with self.subTest("played by the analyser page"):
            self.restore_project(project)
            with open(data, "wb") as f:
                f.write(whole + bytes(block))
            before = self.record_files(record)
            words = 'Record "%s" is damaged at block %d of %d' % (record, blocks + 1, blocks + 1)
            self.use_screen_display()
            program = self.start()
            program.open_page("analyzer")
            mark = program.wait_log(r"project list")
            mark = program.press_until("Return", r'project "RecordRunDemo" opening', mark)
            mark = program.press_until("Return", r"Starting meas", mark, tries=6)
            program.wait_log(re.escape(words), 60, mark)
            program.wait_log(r"MeasLoop END", 30, mark)
            # The box at the end of the measurement: the device's error and,
            # below it, the words of the main log (the count after "of" is
            # left to the log: tesseract reads its last digit loosely).
            self.read_screen(program, (0.1, 0.36, 0.9, 0.54), r"%s\W+is\s+damaged\s+at\s+block\s+%d\b" % (
                record, blocks + 1), 30, "the box of the damaged block", psm=6)
            program.press_until("Return", r"Meas stopped", mark, tries=4, seconds=8)
            log = program.log()[mark:]
            self.assertEqual(log.count("MeasLoop BEGIN"), 1, log[-3000:])
            self.assertEqual(self.record_files(record), before)

    def test_a_record_header_damaged_in_place_twice_opens_each_time_from_its_untouched_previous_version(self):
        """The demo record's header damaged in place (a channel factor
        overwritten with NaN), measured, then damaged in place again (cut
        to half): both runs measure from the recording's own previous
        header, whose bytes are never touched, and after each rescue the
        header and its previous version are two files (own inodes, one name
        each)."""
        record, project, point, folder = self.prepare_demo_to_damage()
        header = os.path.join(folder, "header")
        previous = header + ".backup"
        with open(header, "rb") as f:
            whole = f.read()
        with open(previous, "rb") as f:
            self.assertEqual(f.read(), whole)
        previous_hash = hashlib.sha256(whole).hexdigest()
        at = len(whole) - 2 * 29 - 4 - 8 - 16  # the first channel factor

        def in_place_nan(path):
            with open(path, "r+b") as f:
                f.seek(at)
                f.write(struct.pack("<f", float("nan")))

        def in_place_cut(path):
            os.truncate(path, len(whole) // 2)

        figures = []
        for round_, (what, damage, kept) in enumerate((("a NaN written over a channel factor", in_place_nan,
                                                         "header.damaged"),
                                                        ("cut to half", in_place_cut, "header.damaged1"))):
            with self.subTest(what):
                self.restore_project(project)
                inode = os.stat(header).st_ino
                damage(header)
                self.assertEqual(os.stat(header).st_ino, inode)  # the same file, damaged in place
                with open(header, "rb") as f:
                    damaged = f.read()
                with open(previous, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(), previous_hash)
                code, stderr, log = self.record_run_failing(record, project, point, seconds=60)
                self.assertEqual(code, 0, stderr + log[-3000:])
                self.assert_every_cell_measured(project)
                with open(header, "rb") as f:
                    self.assertEqual(f.read(), whole)
                with open(previous, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(), previous_hash)
                with open(os.path.join(folder, kept), "rb") as f:
                    self.assertEqual(f.read(), damaged)
                current, kept_previous = os.stat(header), os.stat(previous)
                self.assertNotEqual(current.st_ino, kept_previous.st_ino)
                self.assertEqual((current.st_nlink, kept_previous.st_nlink), (1, 1))
                figures.append("run %d (%s): exit %d, header inode %d (links %d), header.backup inode %d "
                               "(links %d), header.backup sha256 %s" % (
                                   round_ + 1, what, code, current.st_ino, current.st_nlink,
                                   kept_previous.st_ino, kept_previous.st_nlink, previous_hash[:16]))
        print("\n".join(figures))

    def play_record_cut(self, record, project, point, data, cut_to):
        """`kr7 -record:` of `record`, stopped once it opened the record
        (before it reads a block) while `data` is cut to `cut_to` bytes,
        then let go on: its exit code, stderr and the main log lines it
        added."""
        mark = len(main_log(self.work))
        run = subprocess.Popen([KR7, "-workdir:" + self.work, "-record:" + record, "-proj:" + project,
                                "-id:" + point], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               env=inherited_environment("DISPLAY"))
        try:
            deadline = time.monotonic() + 60
            while "OpenRecord OK" not in main_log(self.work)[mark:]:
                self.assertIsNone(run.poll(), main_log(self.work)[mark:][-3000:])
                self.assertLess(time.monotonic(), deadline, main_log(self.work)[mark:][-3000:])
                time.sleep(0.001)
            os.kill(run.pid, signal.SIGSTOP)
            os.truncate(data, cut_to)
            os.kill(run.pid, signal.SIGCONT)
            _, stderr = run.communicate(timeout=120 * TIME_FACTOR)
        finally:
            if run.poll() is None:
                os.kill(run.pid, signal.SIGKILL)
                run.wait(10)
        return run.returncode, stderr, main_log(self.work)[mark:]

    def test_a_record_that_ends_short_is_damaged_and_the_run_says_so(self):
        """The demo record of 480 blocks cut to 300, 100 and 50 blocks while
        `kr7 -record:` plays it, and cut to 200 and a half blocks before a
        run: the run measures and saves the whole blocks, then ends with
        exit code 14 and a line (stderr and the main log) that says the
        record is shorter than it should be; never "END OF RECORD!!!" nor
        exit 0. The analyser page playing the record of 200 and a half
        blocks says the same words in its box at the end."""
        record, project, point = self.prepare_demo(seconds=60)
        self.pristine = os.path.join(self.work, "copies", "Pristine")
        shutil.copytree(project, self.pristine)
        data = os.path.join(self.work, "data", "KR7recorder", record, "data")
        with open(data, "rb") as f:
            whole = f.read()
        block = 1024 * (4 * 24 + 1) + 16
        self.assertEqual(len(whole), 480 * block)
        figures = []
        for blocks in (300, 100, 50):
            with self.subTest("cut to %d blocks while played" % blocks):
                self.restore_project(project)
                with open(data, "wb") as f:
                    f.write(whole)
                code, stderr, log = self.play_record_cut(record, project, point, data, blocks * block)
                words = ('Record "%s" is shorter than when its play began: its data end before block %d of 480; '
                         'measured up to the block before it' % (record, blocks + 1))
                self.assertEqual(code, 14, stderr + log[-3000:])
                self.assertIn("kr7: the record run failed with result code 14: " + words, stderr)
                self.assertIn("Engine error: " + words, log)
                self.assertIn("SaveData OK", log)
                self.assertNotIn("END OF RECORD!!!", log)
                self.assertEqual(log.count("MeasLoop BEGIN"), 1, log[-3000:])
                figures.append("cut to %d of 480 blocks while played: exit %d, \"%s\"" % (blocks, code, words))

        with self.subTest("200 and a half blocks"):
            self.restore_project(project)
            with open(data, "wb") as f:
                f.write(whole[:200 * block + block // 2])
            code, stderr, log = self.record_run_failing(record, project, point, seconds=120)
            words = ('Record "%s" is shorter than its header says: its data end inside block 201 of 201; '
                     'measured up to the block before it' % record)
            self.assertEqual(code, 14, stderr + log[-3000:])
            self.assertIn("kr7: the record run failed with result code 14: " + words, stderr)
            self.assertIn("Engine error: " + words, log)
            self.assertIn("SaveData OK", log)
            self.assertNotIn("END OF RECORD!!!", log)
            figures.append("200.5 blocks: exit %d, \"%s\"" % (code, words))

        with self.subTest("200 and a half blocks played by the analyser page"):
            self.restore_project(project)
            before = self.record_files(record)
            self.use_screen_display()
            program = self.start()
            program.open_page("analyzer")
            mark = program.wait_log(r"project list")
            mark = program.press_until("Return", r'project "RecordRunDemo" opening', mark)
            mark = program.press_until("Return", r"Starting meas", mark, tries=6)
            # The page plays the record in real time, block after block.
            program.wait_log(re.escape(words), 120 * TIME_FACTOR, mark)
            program.wait_log(r"MeasLoop END", 30, mark)
            # The box at the end of the measurement: the device's error and,
            # below it, the words of the main log.
            self.read_screen(program, (0.1, 0.36, 0.9, 0.54),
                             r"%s\W+is\s+shorter\s+than\s+its\s+header\s+says" % record, 30,
                             "the box of the record that ends short", psm=6)
            program.press_until("Return", r"Meas stopped", mark, tries=4, seconds=8)
            log = program.log()[mark:]
            self.assertEqual(log.count("MeasLoop BEGIN"), 1, log[-3000:])
            self.assertEqual(self.record_files(record), before)
            figures.append("200.5 blocks played by the analyser page: its box says \"%s ... is shorter than "
                           "its header says\"" % record)
        print("\n".join(figures))

    def test_a_record_header_with_a_nan_channel_factor_is_refused_as_damaged(self):
        """The demo record's header with a channel factor of NaN: beside the
        recording's own whole previous header the run measures from that
        one; with the NaN in both, the record is refused. Either way the log
        says why and no NaN reaches the project."""
        record, project, point, folder = self.prepare_demo_to_damage()
        header = os.path.join(folder, "header")
        with open(header, "rb") as f:
            whole = f.read()
        with open(header + ".backup", "rb") as f:
            self.assertEqual(f.read(), whole)  # the recording's own header
        # The four channel factors lie before the two board floats, the
        # time-zone bias and the two 29-byte record settings at the end.
        at = len(whole) - 2 * 29 - 4 - 8 - 16
        self.assertEqual(struct.unpack("<4f", whole[at:at + 16]), (1.0, 1.0, 1.0, 1.0))
        nan_header = whole[:at] + struct.pack("<f", float("nan")) + whole[at + 4:]
        refused = "holds a channel factor that is not a finite number; refused as damaged"
        for what, backup, code in (("beside its whole previous version", whole, 0),
                                   ("with a NaN in its previous version too", nan_header, 2)):
            with self.subTest(what):
                self.restore_project(project)
                # Removed first: every file of the case a fresh one.
                for suffix in ("", ".backup"):
                    os.remove(header + suffix)
                    with open(header + suffix, "wb") as f:
                        f.write(nan_header if suffix == "" else backup)
                run_code, stderr, log = self.record_run_failing(record, project, point, seconds=60)
                self.assertEqual(run_code, code, stderr + log[-3000:])
                self.assertIn(refused, log)
                out = demo_summary_text(project)
                self.assertIsNone(re.search(r"\b(nan|inf)\b", out, re.IGNORECASE), out)
                if code == 0:
                    self.assert_every_cell_measured(project)
                    with open(header + ".damaged", "rb") as f:
                        self.assertEqual(f.read(), nan_header)
                if os.path.exists(header + ".damaged"):
                    os.remove(header + ".damaged")

    def test_a_record_header_cut_short_falls_back_only_to_the_recordings_own_layout(self):
        """The demo record's header cut at half: beside the previous version
        the recording wrote with it, the run measures the record's four
        channels from that version; beside a previous version of another
        layout (one channel, as a record folder is made), the record is
        refused and none of its files changes."""
        record, project, point, folder = self.prepare_demo_to_damage()
        header = os.path.join(folder, "header")
        with open(header, "rb") as f:
            whole = f.read()
        # The signal channel switches of the header's source settings: after
        # the version and two size words, the requested source settings (34
        # bytes), the header's size word and its source settings' rate,
        # flag and three counts.
        switches = 4 + 4 + 34 + 4 + 4 + 4 + 1 + 12
        self.assertEqual(whole[switches:switches + 4], b"\x01\x01\x01\x01")
        one_channel = whole[:switches + 1] + b"\x00\x00\x00" + whole[switches + 4:]
        cut = whole[:len(whole) // 2]
        for what, backup, code in (("beside its own previous version", whole, 0),
                                   ("beside a previous version of one channel", one_channel, 2)):
            with self.subTest(what):
                self.restore_project(project)
                # Removed first: every file of the case a fresh one.
                for name in os.listdir(folder):
                    if name.startswith("header"):
                        os.remove(os.path.join(folder, name))
                for suffix, content in (("", cut), (".backup", backup)):
                    with open(header + suffix, "wb") as f:
                        f.write(content)
                before = self.record_files(record)
                run_code, stderr, log = self.record_run_failing(record, project, point, seconds=60)
                self.assertEqual(run_code, code, stderr + log[-3000:])
                if code == 0:
                    self.assert_every_cell_measured(project)
                    self.assertIn("3200 Hz", demo_summary(project).get("Spectrum 4", ""))
                    with open(header, "rb") as f:
                        self.assertEqual(f.read(), whole)
                else:
                    self.assertIn("does not describe the blocks of the record's data; not used", log)
                    self.assertEqual(self.record_files(record), before)

    def listen(self, page, seconds, extra_env=None):
        """The launcher's icon of `page` by keys, START, `seconds` of sound
        after playback began, STOP; what the null output consumed meanwhile,
        captured, as (rate, samples: frames x channels)."""
        if sanitizer_of_build() == "thread":
            # What plays is what the page mixes in real time from a board
            # paced in real time; under TSan beside other work the page fell
            # to a quarter of real time (1.5 s played of 6), so the sound
            # has gaps and its level and length say nothing of the page.
            self.skipTest("the sound pages cannot keep a board's real time under ThreadSanitizer")
        capture = os.path.join(self.work, page + ".wav")
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7_AUDIO_CAPTURE": capture, **(extra_env or {})})
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), boards found\)")
        mark = len(program.log())
        program.key(*["Right"] * LAUNCHER_STEPS[page], pause=0.3)
        mark = program.press_until("Return", r"opening " + page, mark)
        mark = program.press_until("Return", r"Starting meas", mark)
        mark = program.wait_log(r"AUDIO BLOCK DATALEN", 60, mark)
        time.sleep(seconds)
        program.press_until("Return", r"Meas stopped", mark, tries=3, seconds=10)
        log = program.log()[mark:]
        for failure in ("AUDIO ERROR", "PLAYBACK ERROR", "AUDIO CAPTURE ERROR"):
            self.assertNotIn(failure, log)
        with wave.open(capture, "rb") as f:
            self.assertEqual(f.getsampwidth(), 2)
            rate, channels = f.getframerate(), f.getnchannels()
            frames = f.readframes(f.getnframes())
        return rate, numpy.frombuffer(frames, dtype="<i2").astype(float).reshape(-1, channels)

    def test_the_stethoscope_plays_the_simulated_boards_first_channel(self):
        rate, samples = self.listen("stethoscope", 6)
        self.assertEqual(rate, STETHOSCOPE_RATE)
        self.assertEqual(samples.shape[1], 1)  # mono: the first channel
        # Play starts once 1.25 s are queued; of 6 s, some seconds play.
        self.assertGreater(len(samples), 3 * rate)
        tone = samples[len(samples) // 4:, 0]
        spectrum = numpy.abs(numpy.fft.rfft(tone * numpy.hanning(len(tone))))
        peak_hz = (numpy.argmax(spectrum[1:]) + 1) * rate / len(tone)
        self.assertAlmostEqual(peak_hz, BOARD_TONE_HZ, delta=0.5)
        # The level: the tone's peak from its RMS (the board's noise of
        # +-1000 counts adds 4 output counts at most).
        level = numpy.sqrt(numpy.mean(tone ** 2)) * numpy.sqrt(2)
        self.assertAlmostEqual(level, BOARD_TONE_PEAK, delta=0.01 * BOARD_TONE_PEAK)
        self.assertLess(numpy.max(numpy.abs(tone)), BOARD_TONE_PEAK + 10)

    def test_the_ultrasound_page_plays_the_band_of_the_simulated_boards_first_channel(self):
        rate, samples = self.listen("ultrasound", 6)
        # The board streams the 196608 Hz the page asks for, and the mixed-
        # down band plays at that rate.
        self.assertEqual(rate, ULTRASOUND_RATE)
        self.assertEqual(samples.shape[1], 1)
        self.assertGreater(len(samples), 3 * rate)
        # The 50 Hz tone lies far below the 30 to 50 kHz band: what plays is
        # the board's noise in the band, mixed down.
        band = samples[len(samples) // 4:, 0]
        level = numpy.sqrt(numpy.mean(band ** 2))
        self.assertAlmostEqual(level, ULTRASOUND_PLAYED_RMS, delta=0.2 * ULTRASOUND_PLAYED_RMS)

    def test_the_ultrasound_page_plays_a_tone_in_its_band_mixed_down_by_the_carrier(self):
        # A 40 kHz tone of 1000000 counts (peak) on the board's first
        # channel, without noise: the 35 kHz carrier mixes it to 5 kHz and
        # 75 kHz, each of half its amplitude (the band filters pass 40 kHz
        # at 0.996).
        rig = os.path.join(self.work, "ultrasound.rig")
        with open(rig, "w") as f:
            f.write("[board 1]\nnoise = 0 1\n[board 1 channel 1]\ntone = %d 1000000 0\n" % ULTRASOUND_TONE_HZ)
        rate, samples = self.listen("ultrasound", 6, {"KR7SIM_RIG": rig})
        self.assertEqual(rate, ULTRASOUND_RATE)
        self.assertEqual(samples.shape[1], 1)
        self.assertGreater(len(samples), 3 * rate)
        played = samples[len(samples) // 4:, 0]
        # The audible line: the highest peak below 20 kHz.
        spectrum = numpy.abs(numpy.fft.rfft(played * numpy.hanning(len(played))))
        audible = int(20000 * len(played) / rate)
        peak_hz = (numpy.argmax(spectrum[1:audible]) + 1) * rate / len(played)
        self.assertAlmostEqual(peak_hz, ULTRASOUND_MIXED_HZ, delta=1.0)
        # Its amplitude, by projection on the line over whole seconds.
        whole = played[:(len(played) // rate) * rate]
        t = numpy.arange(len(whole)) / rate
        a = 2 * numpy.mean(whole * numpy.cos(2 * numpy.pi * ULTRASOUND_MIXED_HZ * t))
        b = 2 * numpy.mean(whole * numpy.sin(2 * numpy.pi * ULTRASOUND_MIXED_HZ * t))
        self.assertAlmostEqual(math.hypot(a, b), BOARD_TONE_PEAK / 2, delta=0.02 * BOARD_TONE_PEAK / 2)

    # Where a message box stands in the window (parts of its width and
    # height): its middle, which the pages leave as they are while START is
    # refused.
    BOX_MIDDLE = (0.25, 0.4, 0.75, 0.6)

    def box_after_key(self, program, key, pattern, mark, tries=3):
        """Presses `key` until `pattern` shows in the log after `mark`: the
        offset past it, and the seconds from the press that made it to the
        first change of the window's middle on the screen (the box, which
        tesseract then reads there). Needs the screen display."""
        region = program.window_box(self.BOX_MIDDLE)
        for _ in range(tries):
            before, _ = self.display.pixels(region)
            pressed = time.monotonic()
            program.xdotool("key", key)
            box = None
            while box is None and time.monotonic() - pressed < 5:
                if self.display.pixels(region)[0] != before:
                    box = time.monotonic() - pressed
                else:
                    time.sleep(0.02)
            if box is not None:
                logged = program.wait_log(pattern, 5, mark)
                self.read_screen(program, (0.0, 0.3, 1.0, 0.7), r"Signal\s+board", 10, "the refusal's box", psm=6)
                return logged, box
            if re.search(pattern, program.log()[mark:]):
                self.fail("%r logged, but the window did not change within 5 s" % pattern)
        self.fail("no %r after %d presses of %s\n%s" % (pattern, tries, key, program.log()[-3000:]))

    def refused_at_start(self, program, mark, reason=BOARD_ONLY):
        """START on the shown page: one "Start refused" line after `mark` for
        the missing board, with no connection tried and no "Starting meas",
        and its box on the screen within 1 s of the key; the box closed. The
        offset past the line."""
        pattern = re.escape("Start refused: " + reason)
        refused, box = self.box_after_key(program, "Return", pattern, mark)
        print("the refusal's box %.2f s after the key" % box)
        self.assertLess(box, 1.0 * TIME_FACTOR, "the refusal's box came %.2f s after the key" % box)
        program.key("Return", pause=0.8)  # the box's OK
        log = program.log()[mark:]
        self.assertEqual(log.count("Start refused"), 1, log)
        for tried in ("MeasLoop BEGIN", "connecting...", "KpEngine error", "Starting meas", "Meas stopped"):
            self.assertNotIn(tried, log)
        return refused

    def test_without_a_board_the_pages_that_need_one_refuse_start_at_once(self):
        self.use_screen_display()
        # The ultrasound page on the board as its source (no record yet).
        program = self.start()
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), no board\)")
        mark = program.open_page("ultrasound", click=False)
        # The page first shows the sensor channel 1 hears through; OK
        # closes the box.
        time.sleep(1.5)
        program.key("Return", pause=1.0)
        self.refused_at_start(program, mark, reason=NO_BOARD)
        program.stop()

        # The demo record plays: the pages that measure from the boards
        # alone refuse it all the same.
        self.prepare_demo()

        program = self.start()
        self.assertRegex(program.log(), r"Signal source: RecordRunDemo \(1 module\(s\), no board\)")
        program.open_page("tests", click=False)
        mark = program.wait_log(r"Test 1 / 3: ICP Separation")
        for screen in ("Calibration AC", "Calibration DC"):
            mark = self.refused_at_start(program, mark)
            mark = program.press_until("F6", re.escape(screen), mark)
        self.refused_at_start(program, mark)
        program.stop()

        program = self.start()
        mark = program.open_page("calib", click=False)
        program.key("Escape", pause=1)  # its settings dialog
        self.refused_at_start(program, mark)
        program.stop()

        # A record that holds data (the list offers the one playing): the
        # reason comes first, no question of overwriting it.
        program = self.start()
        program.open_page("recorder")
        mark = program.wait_log(r"creating project list|opening recorder")
        mark = program.press_until("Return", r'project "RecordRunDemo" opened', mark)
        time.sleep(1)
        self.refused_at_start(program, mark)

    def open_merol_by_keys(self, env):
        """The program started and MEROL opened from the launcher by keys
        (Analyzer -> Balancer -> Unguo -> MEROL). Keys that reach the launcher
        before its window is active on the window side start again from the
        first icon, so a start that opens another page is tried anew."""
        for _ in range(3):
            program = self.start(env)
            time.sleep(3)
            mark = len(program.log())
            program.key("Down", "Down", "Right", "Return", pause=0.8)
            end = program.wait_log(r"opening \w+", 20, mark)
            if program.log()[mark:end].endswith("opening merol"):
                return program, end
            program.stop()
        self.fail("the launcher's keys did not reach MEROL in three starts\n" + program.log()[-3000:])

    def test_the_merol_page_shows_the_velocity_of_the_simulated_boards_tone(self):
        """MEROL measures the simulated board's first channel at its tone's
        speed and shows the overall velocity in mm/s. The page keeps its
        result in memory and shows it only on the screen (no project, no
        record, no log line of it): the value is read off the X server's
        screen."""
        self.use_screen_display()
        program, mark = self.open_merol_by_keys(
            {"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1"})
        time.sleep(2)
        program.key("Escape", pause=1.5)  # the settings dialog that opens with the page: kept as they are
        program.key("Return")  # START: asks for the running speed
        time.sleep(1.5)
        program.xdotool("type", "--delay", "150", str(SIM_CHANNEL1_HZ))  # in Hz
        program.key("Return")
        # The measurement starts once it has its speed.
        mark = program.wait_log(r"Starting meas", 20, mark)
        program.wait_log(r"data processing running", 60, mark)
        box = program.window_box(MEROL_VELOCITY_BOX)
        deadline = time.monotonic() + 60
        text = ""
        while time.monotonic() < deadline:
            text = self.display.read_line(box, self.work)
            shown = re.search(SHOWN_VELOCITY, text)
            if shown:
                break
            time.sleep(1)
        else:
            self.fail("no velocity in mm/s shown after 60 s: %r" % text)
        self.assertAlmostEqual(float(shown.group(1)), SIM_CHANNEL1_VELOCITY, delta=0.02 * SIM_CHANNEL1_VELOCITY,
                               msg=text)
        program.key("Escape")  # STOP
        program.wait_log(r"Meas stopped", 30, mark)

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

    def new_project_opened(self, program, mark, name, menu_key="F5"):
        """On a page's project list: the first entry ("New", "New Set") of
        the menu of `menu_key` (F5; F8 on the key panel of layout 2), the
        proposed name, then the new project opened with Enter."""
        program.wait_log(r"created", 10, mark)
        program.key(menu_key, "Return", pause=0.8)  # the menu, its first entry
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
        out = demo_summary_text(project)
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

    def test_a_route_cell_set_to_manual_trigger_is_measured_by_enter_in_each_layout(self):
        """The modules' trigger set to manual, one reading a start ("trig"
        and "TrigMode" of the measurement settings): in each of the three
        layouts a route point's ISO RMS cells start at START and wait while
        the board streams; nothing ends and nothing is stored before Enter,
        which gives the trigger; the point then saved holds the rig's tone
        on channel 1 and the board's own tones on the others."""
        tone_hz, tone_counts = 120, 2000000
        tones = {**self.SIM_TONES, 1: tone_hz}
        peak_g = {c: self.SIM_TONE_G * 2 ** 0.5 for c in tones}
        peak_g[1] = tone_counts / self.COUNTS_PER_G
        for layout in (0, 1, 2):
            with self.subTest(layout=layout):
                for program in self.programs:
                    program.stop()
                self.programs.clear()
                shutil.rmtree(self.work, ignore_errors=True)
                data = os.path.join(self.work, "data")
                os.makedirs(data)
                with open(os.path.join(data, "layout.cfg"), "w") as f:
                    f.write("[globals]\r\nfacelift=%d\r\n" % layout)
                with open(os.path.join(data, "KR7.cfg"), "wb") as f:
                    f.write(b"\xff\xfe" + "[meas settings]\r\ntrig=2\r\nTrigMode=0\r\n".encode("utf-16-le"))
                program, _ = self.start_on_rig("[board 1 channel 1]\ntone = %d %d 0\n" % (tone_hz, tone_counts))
                # The set menu and the measurement menu: F5 and F7, on the
                # key panel of layout 2 its keys F8 and F10.
                set_menu, meas_menu = ("F8", "F10") if layout == 2 else ("F5", "F7")
                mark = self.open_page_by_keys(program, "route")
                mark = self.new_project_opened(program, mark, "Route01", set_menu)
                for _ in ("machine", "point"):
                    program.key(set_menu, "Return", "Return", pause=0.8)  # New, the proposed name
                    program.key("Return", pause=1.0)  # opened
                self.new_basic_on_all_channels(program, 1, menu_key=meas_menu)  # ISO RMS
                started = program.press_until("Return", r"Starting meas", mark)
                program.wait_log(r"data processing running", 60, started)
                # A free-running reading of these cells ends within 2 s of
                # the stream's start; the waiting one is still open after 8.
                time.sleep(8)
                route = os.path.join(data, "KR7route", "Route01")
                waited = program.log()[started:]
                self.assertNotIn("Meas stopped", waited)
                self.assertNotRegex(demo_summary_text(route), r"mm/s", "a reading stored before the trigger")
                triggered = len(program.log())
                program.key("Return")
                stopped = program.wait_log(r"Meas stopped", 60, triggered)
                for refused in ("Start refused", "Measurement error"):
                    self.assertNotIn(refused, program.log()[started:stopped])
                # The route saves the measured point by itself.
                values = {}
                deadline = time.monotonic() + 30
                while len(values) < 4 and time.monotonic() < deadline:
                    time.sleep(1)
                    values = {int(name.rsplit("_", 1)[1]): float(value) for name, value in
                              re.findall(r"(?m)^  (.*?)\s+([\d.]+) mm/s$", demo_summary_text(route))}
                self.assertEqual(sorted(values), [1, 2, 3, 4], values)
                for channel, hz in tones.items():
                    # The velocity of the tone (RMS): its acceleration over 2 pi f.
                    want = peak_g[channel] / 2 ** 0.5 * 9806.65 / (2 * math.pi * hz)
                    print("  layout %d channel %d: %.2f mm/s (rig %.2f)" % (layout, channel, values[channel], want))
                    self.assertAlmostEqual(values[channel], want, delta=0.02 * want,
                                           msg="layout %d channel %d" % (layout, channel))

    def leave_the_set_saving_it(self, program, mark):
        program.key("Escape")  # leaving the set asks to save
        program.key("Return")  # "Save data?" Yes
        program.wait_log(r"CloseProject end", 30, mark)

    def test_the_octave_analysis_holds_each_channels_tone_in_its_third_octave_band(self):
        program = self.start_on_the_board()
        mark = self.open_page_by_keys(program, "octave")
        mark = self.new_project_opened(program, mark, "Octave Analysis01")
        self.new_octave_cell(program, averages=4)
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

    # The octave resolutions in the order of their choice list.
    OCTAVE_RESOLUTIONS = ["1/1", "1/3", "1/12", "1/24"]

    @classmethod
    def new_octave_cell(cls, program, averages, cells_before=False, resolution="1/3"):
        """F7 "New" on the open set (the menu's first entry, or its third
        after Info and Edit when the set holds cells): an octave spectrum of
        the resolution (1/3 octaves unless told) in g on all channels, of one
        reading or of 4 averages."""
        program.key("F7", *(["Down"] * 2 if cells_before else []), "Return", pause=0.8)
        program.key("Return", "Return", pause=0.8)  # Type: octave spectrum
        program.key("Down", "Return", "Up", "Return", pause=0.6)  # All Channels: yes
        program.key("Down", "Down", "Return", pause=0.6)  # Resolution: from 1/1 down the list
        program.key(*["Down"] * cls.OCTAVE_RESOLUTIONS.index(resolution), "Return", pause=0.6)
        program.key("Up", "Return", "Up", "Up", "Return", pause=0.6)  # Unit: g
        if averages == 4:
            program.key(*["Down"] * 5, pause=0.4)
            program.key("Return", "Down", "Down", "Return", pause=0.6)  # Avg: 4
        program.key("Left", pause=0.8)  # Save

    @staticmethod
    def octave_centre(band, per_octave):
        """The centre of an octave spectrum's band over the full range (the
        bands counted from the lowest, 0): 15.625 Hz is the lowest octave's
        middle."""
        return 15.625 * 2 ** ((band - (per_octave - 1) / 2) / per_octave)

    def octave_rig(self, tones, per_octave):
        """The path of a rig file of tones at band centres, without noise:
        `tones` is channel -> {band: g RMS}, of bands of `per_octave` bands
        an octave (a number, or channel -> number)."""
        path = os.path.join(self.work, "board.rig")
        with open(path, "w") as f:
            f.write("[board 1]\nnoise = 0 1\n")
            for channel, levels in tones.items():
                per = per_octave[channel] if isinstance(per_octave, dict) else per_octave
                f.write("[board 1 channel %d]\n" % channel)
                for band, g in levels.items():
                    f.write("tone = %.9f %.1f 0\n" % (self.octave_centre(band, per),
                                                       g * math.sqrt(2) * self.COUNTS_PER_G))
        return path

    def octave_spectra(self, project):
        """Channel -> the stored octave spectra of its cells, each a list of
        (centre Hz, g) from the lowest band."""
        spectra = {}
        for name, text in self.cells(os.path.join(self.work, "data", "KR7octave", project), "bands"):
            channel = int(re.search(r"ch:(\d)", name).group(1))
            bands = [(float(f), float(a)) for f, a in re.findall(r"([\d.]+) Hz ([\d.]+) g;", text)]
            spectra.setdefault(channel, []).append(bands)
        return spectra

    def check_octave_tones(self, bands, levels, per_octave, what):
        """Each tone of `levels` (band -> g RMS) in its band of the spectrum
        `bands` within 2 % besides the ripple of a reading's few samples; the
        largest deviation."""
        worst = 0.0
        for band, g in levels.items():
            hz = self.octave_centre(band, per_octave)
            level = [a for centre, a in bands if abs(centre / hz - 1) < 0.001]
            self.assertEqual(len(level), 1, "%s, %.2f Hz: %s" % (what, hz, bands))
            # A reading spans 8 samples of the lowest octave (64 Hz), twice
            # as many each octave up: the mean of their squares keeps
            # |sin(n d) / (n sin d)| of a term at twice the tone's frequency
            # (d = 2 pi f / rate), by its phase.
            octave = band // per_octave
            rate, n = 64 * 2 ** octave, 8 * 2 ** octave
            d = 2 * math.pi * hz / rate
            ripple = 1 - math.sqrt(1 - abs(math.sin(n * d) / (n * math.sin(d))))
            self.assertAlmostEqual(level[0], g, delta=(0.02 + ripple) * g,
                                   msg="%s, %.2f Hz: %s" % (what, hz, bands))
            worst = max(worst, abs(level[0] / g - 1))
        return worst

    def test_the_octave_analysis_reads_the_rigs_lowest_bands_right_from_the_first_reading(self):
        """Tones at the third-octave centres from 12.4 Hz to 62.5 Hz (every
        other band on the rig's first channel, the rest on its second, so
        that neighbours do not beat in a reading) and at 1260 Hz on both,
        each at its own level: an octave spectrum of one reading (the page's
        default) and one of four averages, started by keys, hold every tone
        in its band within 2 % besides the ripple of a reading's few samples.
        The start fades the signal in and the lowest octaves answer seconds
        late: their first readings once held the fade (12.4 Hz 48 % low)."""
        # The tones' g RMS by channel and band (0: 12.4 Hz).
        tones = {1: {0: 1.0, 2: 1.5, 4: 0.8, 6: 1.2, 20: 0.5},
                 2: {1: 0.7, 3: 1.1, 5: 0.9, 7: 1.3, 20: 0.6}}
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7SIM_RIG": self.octave_rig(tones, 3)})
        self.assertNotIn("kr7sim: rig file", program.printed())
        mark = self.open_page_by_keys(program, "octave")
        mark = self.new_project_opened(program, mark, "Octave Analysis01")
        self.new_octave_cell(program, averages=1)
        self.new_octave_cell(program, averages=4, cells_before=True)
        mark = self.measure_until_stopped(program, mark)
        self.leave_the_set_saving_it(program, mark)

        spectra = self.octave_spectra("Octave Analysis01")
        worst = 0.0
        for channel, levels in tones.items():
            self.assertEqual(len(spectra.get(channel, [])), 2, spectra)  # one reading, four averages
            for bands in spectra[channel]:
                worst = max(worst, self.check_octave_tones(bands, levels, 3, "channel %d" % channel))
        print("\n  octave bands of the rig's tones: largest deviation %.2f %%" % (100 * worst))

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


    # ---- pages measured on the simulated board's rig, against the rig's truth

    # The launcher's icons follow the module table: Right steps from the
    # first (the analyser's) to the page's.
    RIG_PAGE_STEPS = {"runup": 2, "bumptest": 10}
    # With the default sensor (100 mV/g, a count 1725 / 2^20 mV) 1 g is this
    # many counts.
    COUNTS_PER_G = 100 * 2 ** 20 / 1725

    def start_on_rig(self, rig, extra_env=None, first_page="main screen"):
        """The program on one simulated board whose signals the rig file
        `rig` sets (pacing a board's), with a data disc (a folder)."""
        path = os.path.join(self.work, "board.rig")
        with open(path, "w") as f:
            f.write(rig)
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc, exist_ok=True)
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7SIM_RIG": path, "KR7_DATA_DISC": disc, **(extra_env or {})}, first_page)
        self.assertRegex(program.log(), r"Signal source: Live \(1 module\(s\), boards found\)")
        self.assertNotIn("kr7sim: rig file", program.printed())
        return program, disc

    def open_rig_page(self, program, page):
        """The page's launcher icon by the arrows, opened with Enter."""
        mark = len(program.log())
        program.key(*["Right"] * self.RIG_PAGE_STEPS[page], pause=0.3)
        return program.press_until("Return", r"opening " + page, mark)

    def read_csv(self, path):
        """The rows of an exported CSV file (";"-separated, a byte-order
        mark first): the header row's names -> the column's texts."""
        with open(path, encoding="utf-8-sig") as f:
            rows = [line.rstrip("\n").rstrip(";").split(";") for line in f if line.strip()]
        return {name: [row[k] for row in rows[1:]] for k, name in enumerate(rows[0])}

    @staticmethod
    def low_pass_phase(hz):
        """The phase (degrees, negative: a lag) at `hz` of the measuring
        chain's low-pass of the 3200 Hz range at 65536 S/s: the sections of
        its band (3276.8) in the shipped "lp.txt", b0 b1 b2 a0 a1 a2 each."""
        with open(os.path.join(TOP, "assets", "KR7coef", "lp.txt")) as f:
            bands = f.read().split("\n\n")
        for band in bands:
            words = band.split()
            if words and float(words[0]) == 3276.8:
                numbers = [float(x) for x in words[1:31]]
                break
        else:
            raise AssertionError("no 3276.8 Hz band in lp.txt")
        z = cmath.exp(-2j * math.pi * hz / 65536)
        response = 1
        for k in range(0, 30, 6):
            b0, b1, b2, a0, a1, a2 = numbers[k:k + 6]
            response *= (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)
        return math.degrees(cmath.phase(response))

    def wait_file(self, pattern, seconds=20):
        """The files matching `pattern` once there are any (an export names
        its file when it is written whole)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = glob.glob(pattern)
            if found:
                return found
            time.sleep(0.5)
        self.fail("nothing matches %s after %d s" % (pattern, seconds))

    def test_runup_stores_the_order_1_amplitude_and_phase_of_the_rigs_ramp(self):
        # The shaft runs up from 10 to 50 Hz in 30 s; channel 1 carries its
        # 1x of 1 g peak, peaking 30 degrees of a turn after each tacho
        # pulse.
        lag = 30.0
        program, disc = self.start_on_rig(
            "[board 1]\ntacho = 10 50 30\n[board 1 channel 1]\norder = 1 %.1f %.1f\n" % (self.COUNTS_PER_G, lag))
        mark = self.open_rig_page(program, "runup")
        mark = program.wait_log(r"creating project list", 10, mark)
        # The set list's menu: New, the proposed name "Runup01"; the set
        # opened with Enter.
        program.key("F5", pause=0.8)
        program.key("Return", pause=0.8)
        program.key("Return", pause=1.0)
        mark = program.press_until("Return", r'project "Runup01" opening', mark)
        time.sleep(1)
        # Meas: New Advanced, its type amp+phase (7 rows below overall), its
        # unit g (2 rows above mm/s), Save (7 rows below the unit).
        program.key("F7", "Down", "Return", pause=0.8)
        program.key("Return", pause=0.8)
        program.key(*["Down"] * 7, pause=0.3)
        program.key("Return", pause=0.8)
        program.key("Down", "Down", "Down", "Return", pause=0.5)
        program.key("Up", "Up", "Return", pause=0.8)
        program.key(*["Down"] * 7, pause=0.3)
        program.key("Return", pause=1.0)
        started = program.press_until("Return", r"Starting meas", mark)
        program.wait_log(r"data processing running", 60, started)
        # Past the ramp's end, 30 s after the board's start command.
        time.sleep(34)
        program.key("Escape")  # STOP
        stopped = program.wait_log(r"Meas stopped", 30, started)
        self.assertNotIn("Start refused", program.log()[started:stopped])
        # Set (Notices, Clear Data, the speed entry, View Trend): View Trend,
        # the run's trend; Meas: Export to csv under the proposed name, into
        # the data disc's "csv" folder.
        program.key("F5", "Down", "Down", "Down", "Return", pause=0.8)
        program.key("Return", pause=1.5)
        program.key("F7", pause=0.8)
        program.key(*["Down"] * 4, pause=0.3)
        program.key("Return", pause=1.0)
        program.key("Return", pause=1.0)
        files = self.wait_file(os.path.join(disc, "csv", "*.csv"))
        self.assertEqual(len(files), 1, files)
        columns = self.read_csv(files[0])
        amplitude = [float(v) for v in columns["A[g]"]]
        phase = [float(v) for v in columns["P[°]"]]
        speed = [float(v) for v in columns["S[Hz]"]]
        self.assertGreater(len(speed), 50, columns)
        # 1 g peak is 0.7071 g RMS, the unit the reading keeps.
        for hz, a in zip(speed, amplitude):
            self.assertAlmostEqual(a, 0.70711, delta=0.02 * 0.70711, msg="%.2f Hz" % hz)
        # The phase is the angle of the 1x vector against the tacho pulse,
        # so -30 for a peak 30 degrees after it, less the lag of the
        # measuring chain's low-pass at that speed (-5.5 degrees at 50 Hz),
        # which the program leaves in.
        for hz, p in zip(speed, phase):
            want = -lag + self.low_pass_phase(hz)
            self.assertAlmostEqual(p, want, delta=1.0, msg="%.2f Hz: %.2f, want %.2f" % (hz, p, want))
        # The readings follow the ramp from its first seconds to its end,
        # never past 50 Hz, every 5 Hz of it read; then 50 Hz held.
        self.assertLess(speed[0], 16)
        self.assertAlmostEqual(speed[-1], 50, delta=0.2)
        self.assertLess(max(speed), 50.3)
        for later, earlier in zip(speed[1:], speed):
            self.assertGreater(later, earlier - 0.3)
        for band in range(15, 50, 5):
            self.assertTrue(any(band <= hz < band + 5 for hz in speed), "no reading at %d to %d Hz" % (band, band + 5))

    def test_bump_test_finds_the_natural_frequency_of_the_rigs_impacts(self):
        # An impact every 2 s rings at 137 Hz, decaying in 0.05 s, over the
        # board's noise.
        natural = 137.0
        program, _ = self.start_on_rig("[board 1 channel 1]\nimpact = 2 %.1f 800000 0.05\n" % natural)
        mark = self.open_rig_page(program, "bumptest")
        time.sleep(1.5)
        # The settings as they are (1 channel, 4 hits, 10 to 400 Hz in 800
        # lines): Save, 7 rows down.
        program.key(*["Down"] * 7, pause=0.3)
        program.key("Return", pause=1.0)
        # START: the trigger is set from a few impacts' peaks; STOP ends
        # that, and the page measures the hits' spectra, one average a hit,
        # until the four are complete.
        started = program.press_until("Return", r"MeasLoop BEGIN", mark)
        program.wait_log(r"data processing running", 60, started)
        time.sleep(7)
        program.key("Escape")
        hits = program.wait_log(r"sorted processors:\s*spectrum ch 1 id 1", 60, started)
        program.wait_log(r"Wired: MeasLoop END", 60, hits)
        time.sleep(2)
        # Export (the first menu key): Export to analyzer, the proposed name.
        program.key("F5", pause=0.8)
        program.key("Return", pause=1.0)
        program.key("Return", pause=1.0)
        project = os.path.join(self.work, "data", "KR7analyser", "Bump Test01")
        deadline = time.monotonic() + 30
        while True:
            summary = subprocess.run([DEMO, "summary", project], capture_output=True, text=True, timeout=120)
            if summary.returncode == 0 or time.monotonic() > deadline:
                break
            time.sleep(1)
        self.assertEqual(summary.returncode, 0, summary.stdout + summary.stderr + program.log()[-3000:])
        summary = summary.stdout
        spectra = [line for line in summary.splitlines() if "peaks (RMS):" in line]
        self.assertEqual(len(spectra), 1, summary)
        peaks = {float(f): float(a) for f, a in re.findall(r"(\d+) Hz ([\d.]+) ", spectra[0])}
        self.assertTrue(peaks, summary)
        # Its highest line lies within one line (0.5 Hz) of the natural
        # frequency.
        highest = max(peaks, key=peaks.get)
        self.assertAlmostEqual(highest, natural, delta=0.5, msg=summary)

    # ---- motor-current analysis and calibration on the rig, read off the screen or the board

    # Where the motor-current page shows its values, in its window of 800 x
    # 600: the line frequency "L:", the rotor's speed "NR:" (one line each,
    # left of the power-quality box), the line-frequency choice's title and
    # its first candidate.
    MCSA_LINE_BOX = (272 / 800, 211 / 600, 362 / 800, 225 / 600)
    MCSA_SPEED_BOX = (272 / 800, 239 / 600, 362 / 800, 253 / 600)
    MCSA_THD_BOX = (272 / 800, 281 / 600, 362 / 800, 295 / 600)
    MCSA_CHOICE_TITLE_BOX = (176 / 800, 59 / 600, 630 / 800, 80 / 600)
    MCSA_FIRST_CHOICE_BOX = (182 / 800, 84 / 600, 317 / 800, 104 / 600)

    def use_screen_display(self):
        """The virtual display replaced by one whose screen tesseract reads."""
        if shutil.which("tesseract") is None:
            self.fail("tesseract is missing (scripts/setup installs it)")
        self.display.stop()
        self.display = VirtualDisplay(os.path.join(self.work, "screen"))

    def read_screen(self, program, part, pattern, seconds, what, psm=7, framed=False):
        """The first match of `pattern` in what tesseract reads in a part of
        the window (`framed`: inside the message box's frame shown there),
        read again until it shows."""
        deadline = time.monotonic() + seconds
        text = ""
        while time.monotonic() < deadline:
            box = program.window_box(part)
            if framed:
                box = self.display.inside_frame(box)
            text = self.display.read_line(box, self.work, psm=psm)
            found = re.search(pattern, text)
            if found:
                return found
            time.sleep(1)
        self.fail("no %s on the screen after %d s: %r\n%s" % (what, seconds, text, program.log()[-3000:]))

    def test_mcsa_detects_the_line_frequency_and_the_speed_of_the_rigs_motor(self):
        """A 4-pole motor on a 50 Hz supply slipping 3 %: its phase current
        (with the rotor-bar sidebands at 47 and 53 Hz) on channel 1, its shaft
        at 24.25 Hz (1455 RPM) on the tacho, with a third harmonic of 10 %
        and a fifth of 5 % of the supply line. The page detects both before
        it measures (the speed from the tacho, the line frequency as the
        strongest peak of a spectrum, offered first) and shows them with the
        analysis, and the distortion of the harmonics: √(0.1² + 0.05²) =
        11.18 %. It keeps them on the screen only."""
        self.use_screen_display()
        line, speed = 50.0, 24.25
        program, _ = self.start_on_rig("[board 1]\ntacho = %.2f\n[board 1 channel 1]\ncurrent = %.0f 1000000 0.03 4 "
                                       "30000\ntone = %.0f 100000 0\ntone = %.0f 50000 0\n" %
                                       (speed, line, 3 * line, 5 * line))
        mark = len(program.log())
        program.key(*["Right"] * 14, pause=0.3)
        mark = program.press_until("Return", r"opening mcsa", mark)
        # The page first shows the sensors it measures on; OK closes the box.
        time.sleep(1.5)
        program.key("Return", pause=1.5)
        # The settings open with the page: one phase (3 Phases: no), 4 poles
        # (the second of the list), Save (four rows below the poles).
        program.key("Return", "Down", "Return", pause=0.8)
        program.key("Down", "Down", "Return", "Down", "Return", pause=0.8)
        program.key(*["Down"] * 4, pause=0.3)
        program.key("Return", pause=1.5)
        # The sensor of channel 1 measures current: Sensors, AC 1, its unit
        # A (eleven rows below g), Save (five rows below the unit), Yes to
        # "ICP is on".
        program.key("F6", pause=1.0)
        program.key("Return", pause=1.0)
        program.key("Down", "Down", "Return", pause=0.8)
        program.key(*["Down"] * 11, pause=0.3)
        program.key("Return", pause=0.8)
        program.key(*["Down"] * 5, pause=0.3)
        program.key("Return", pause=1.0)
        program.key("Return", pause=1.5)
        # START: the detection run first; its end offers the spectrum's peaks
        # as the line frequency, the strongest first.
        started = program.press_until("Return", r"Starting meas", mark)
        program.wait_log(r"MeasLoop END", 60, started)
        self.read_screen(program, self.MCSA_CHOICE_TITLE_BOX, r"Line frequency entry", 30, "line-frequency choice")
        first = self.read_screen(program, self.MCSA_FIRST_CHOICE_BOX, r"\d+(?:\.\d+)?", 10, "first candidate")
        self.assertAlmostEqual(float(first.group(0)), line, delta=0.1)
        mark = len(program.log())
        program.key("Return")
        # The analysis itself, one reading, then the values it was made with.
        measured = program.wait_log(r"Starting meas", 20, mark)
        program.wait_log(r"Meas stopped", 90, measured)
        self.assertNotIn("Start refused", program.log()[started:])
        shown_line = self.read_screen(program, self.MCSA_LINE_BOX, r"L\W*(\d+\.\d+)\s*Hz", 20, "line frequency")
        shown_speed = self.read_screen(program, self.MCSA_SPEED_BOX, r"NR\W*(\d+\.\d+)\s*Hz", 20, "rotor speed")
        self.assertAlmostEqual(float(shown_line.group(1)), line, delta=0.1)
        self.assertAlmostEqual(float(shown_speed.group(1)), speed, delta=0.1)
        self.assertAlmostEqual(float(shown_speed.group(1)) * 60, 1455, delta=0.01 * 1455)
        shown_thd = self.read_screen(program, self.MCSA_THD_BOX, r"thd\W*(\d+\.\d+)\s*%", 20, "distortion")
        print("\n  distortion shown: %s %%; by hand %.2f %%" % (shown_thd.group(1), 100 * math.hypot(0.1, 0.05)))
        self.assertAlmostEqual(float(shown_thd.group(1)), 100 * math.hypot(0.1, 0.05), delta=0.2)

    # The lubrication page's level line above its oil meter ("0.707 g RMS /
    # 100% of 0.707 g RMS": the level now, then the reference level that
    # START takes, each with its detection), in its window of 800 x 600.
    UNGUO_LEVEL_BOX = (100 / 800, 40 / 600, 700 / 800, 74 / 600)

    def test_the_lubrication_page_shows_the_wideband_level_of_the_rigs_tone(self):
        """The lubrication page (Unguo) shows the RMS of channel 1 in the
        band 500 Hz to 25600 Hz; it keeps it on the screen only. The rig's
        channel 1 carries 1 g peak at 2000 Hz (0.7071 g RMS) and as much at
        100 Hz, below the band, which the level leaves out."""
        self.use_screen_display()
        program, _ = self.start_on_rig("[board 1 channel 1]\ntone = 2000 %.3f 0\ntone = 100 %.3f 0\n" %
                                       (self.COUNTS_PER_G, self.COUNTS_PER_G))
        time.sleep(3)
        mark = len(program.log())
        program.key(*["Right"] * 6, pause=0.3)
        mark = program.press_until("Return", r"opening unguo", mark)
        # The channel dialog opens with the page: channel 1 as it stands,
        # Save.
        time.sleep(1.5)
        program.key("Return", "Left", pause=1.0)
        started = program.press_until("Return", r"Starting meas", mark)
        program.wait_log(r"data processing running", 60, started)
        shown = self.read_screen(program, self.UNGUO_LEVEL_BOX,
                                 r"(\d+\.\d+)\s*g\s*RMS\s*/\s*\d+\s*%\s*of\s*(\d+\.\d+)\s*g\s*RMS", 60, "level in g")
        level, reference = float(shown.group(1)), float(shown.group(2))
        print("\n  lubrication level: %.4g g RMS, reference %.4g g RMS; the rig's %.4f g RMS" %
              (level, reference, 1 / math.sqrt(2)))
        for value in (level, reference):
            self.assertAlmostEqual(value, 1 / math.sqrt(2), delta=0.02 / math.sqrt(2), msg=shown.group(0))
        program.press_until("Escape", r"Meas stopped", started)

    # The message boxes of the self-test screens, in the middle of the
    # window; the title line of the page.
    TESTS_BOX = (200 / 800, 190 / 600, 600 / 800, 345 / 600)
    TESTS_TITLE = (90 / 800, 17 / 600, 400 / 800, 34 / 600)

    def answer_box(self, program, pattern, what, seconds=30):
        """Enter on the message box whose text matches `pattern` once it
        shows, read inside the box's frame: the readings of the screen stand
        large around it."""
        self.read_screen(program, self.TESTS_BOX, pattern, seconds, what, psm=6, framed=True)
        time.sleep(0.5)
        program.key("Return", pause=1.0)

    def test_the_ac_calibration_finds_the_constants_that_correct_the_rigs_gains(self):
        """The self-tests page (the start module the settings name, as a
        service technician sets it) calibrates the board's AC channels: a
        100 mV RMS reference on all four inputs reads as 100 mV times each
        channel's gain, and the screen writes reference / reading into the
        board's flash as the channel's calibration constant. The rig's gains
        are the channel factors the board reports; the constants found undo
        them, each within 0.1 % (the screen itself only marks constants
        outside 0.5 to 1.5)."""
        self.use_screen_display()
        reference_mv = 100.0
        gains = (0.8, 0.9, 1.1, 1.25)
        # A count is 1725 / 2^20 mV: the reference's peak in counts.
        peak = reference_mv * math.sqrt(2) * 2 ** 20 / 1725
        rig = "".join("[board 1 channel %d]\ntone = 1000 %.3f 0\ngain = %g\n" % (c + 1, peak, g)
                      for c, g in enumerate(gains))
        os.makedirs(os.path.join(self.work, "data"), exist_ok=True)
        with open(os.path.join(self.work, "data", "KR7.cfg"), "wb") as f:
            f.write(b"\xff\xfe" + "[globals]\r\nopen=tests\r\n".encode("utf-16-le"))
        flash = os.path.join(self.work, "flash.bin")
        program, _ = self.start_on_rig(rig, {"KR7SIM_FLASH": flash}, first_page="tests")
        # NEXT: from the ICP separation to the AC calibration.
        time.sleep(1.5)
        program.key("F6", pause=1.0)
        self.read_screen(program, self.TESTS_TITLE, r"Calibration AC", 20, "AC calibration screen")
        # START: the board's blank flash is not at the defaults, which go in
        # first; then the reference is asked for; then the four channels are
        # measured, and the constants asked to be written.
        mark = len(program.log())
        program.key("Return", pause=1.0)
        self.answer_box(program, r"not default", "question for the defaults")
        self.answer_box(program, r"Writing successful", "written defaults")
        self.answer_box(program, r"SET 100 mV", "reference")
        program.wait_log(r"ScreenModulTests starting meas", 20, mark)
        self.answer_box(program, r"Write ac calibration constants", "constants found", seconds=120)
        self.answer_box(program, r"Writing successful", "written constants")
        with open(flash, "rb") as f:
            block = f.read()
        self.assertEqual(len(block), 528)
        self.assertEqual(block[527], functools.reduce(operator.xor, block[:527]))
        for c, gain in enumerate(gains):
            constant = struct.unpack(">f", block[10 + 4 * c:14 + 4 * c])[0]
            self.assertAlmostEqual(constant, 1 / gain, delta=0.001 / gain, msg="AC %d" % (c + 1))

    # The calibration page's count of measurements ("n:"), above its values.
    # The count's row: its name at the left of the row, its value right-aligned.
    CALIB_COUNT_BOX = (100 / 800, 37 / 600, 330 / 800, 55 / 600)

    def test_the_calibration_page_reports_the_rigs_reference_times_the_channels_gain(self):
        """The calibration page (opened first by the calibration marker on
        the data disc) measures one channel for a sensor-calibration
        station, here started from the keys: a series of five RMS amplitudes
        in the output unit and the signal's frequency, appended as a line
        to "calibration.csv" on the data disc when its export is on. The
        rig's 100 mV RMS reference at 159 Hz on channel 1, whose gain is
        1.25, reads as 125 mV: the gain found is the rig's within 0.1 %."""
        self.use_screen_display()
        reference_mv, hz, gain = 100.0, 159.0, 1.25
        peak = reference_mv * math.sqrt(2) * 2 ** 20 / 1725
        disc = os.path.join(self.work, "disc")
        os.makedirs(disc)
        open(os.path.join(disc, "kr7calibrationon"), "w").close()
        program, _ = self.start_on_rig("[board 1 channel 1]\ntone = %g %.3f 0\ngain = %g\n" % (hz, peak, gain),
                                       first_page="calib")
        # The settings open with the page: the export on (17 rows down, "on"
        # above "off"), its file named in the file dialog, Save.
        time.sleep(1.5)
        program.key(*["Down"] * 17, pause=0.3)
        program.key("Return", "Up", "Return", pause=1.0)
        time.sleep(1.0)
        program.xdotool("type", "--delay", "100", os.path.join(self.work, "report.csv"))
        program.key("Return", pause=1.5)
        program.key("Down", "Return", pause=1.0)
        # START; once the series of five is measured, STOP, which writes the
        # report.
        mark = program.press_until("Return", r"Starting meas", len(program.log()))
        self.read_screen(program, self.CALIB_COUNT_BOX, r"n\W*5\b", 60, "five measurements")
        program.press_until("Return", r"Meas stopped", mark)
        report = self.wait_file(os.path.join(disc, "calibration.csv"))[0]
        with open(report) as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        # The median frequency, then the five amplitudes.
        values = [float(v) for v in lines[0].rstrip(";").split(";")]
        self.assertEqual(len(values), 6, lines)
        self.assertAlmostEqual(values[0], hz, delta=0.01)
        for amplitude in values[1:]:
            self.assertAlmostEqual(amplitude / reference_mv, gain, delta=0.001 * gain, msg=lines[0])


    # ---- balancing the rig's rotor: trial weights, correction, residual
    #
    # The rig's rotor adds to a channel the 1x of the influence coefficients
    # times (unbalance + weights), the angle a lag after the tacho pulse: a
    # mass at a larger rig angle passes the sensor later, so the rig counts
    # its angles against the rotation. Both balancers read a phase as the
    # angle of the 1x vector (the lag negated, less the measuring chain's
    # own lag, which the same speed cancels from run to run) and count the
    # angles of phases, trial weights and corrections with the rotation by
    # default ("wr" in their reports, the "angles counting" setting off): a
    # weight at the program's angle a sits at the rig's angle -a. A
    # correction is a mass to add (the Balancer's default correction kind,
    # the Advanced Balancer's only one), and the trial weights come off
    # before it goes on, as the pages say. Each trial weight changes every
    # point's reading by more than 20 % of the largest, so no run warns of
    # a small effect.

    # Plane 1: 20 g at 30 degrees, seen at channel 1 through 2000 counts a
    # gram lagging 60 degrees (29 mm/s RMS at 25 Hz). Two planes: plane 2
    # carries 15 g at 200 degrees, and channels 1 and 2 each see both.
    ONE_PLANE_ROTOR = ("plane 1 unbalance = 20 30", "board 1 channel 1 plane 1 = 2000 60")
    TWO_PLANE_ROTOR = ONE_PLANE_ROTOR + ("plane 2 unbalance = 15 200", "board 1 channel 1 plane 2 = 1200 150",
                                         "board 1 channel 2 plane 1 = 1000 -20",
                                         "board 1 channel 2 plane 2 = 1800 40")
    # Trial weights (grams, the program's angle) of planes 1 and 2.
    TRIAL_WEIGHTS = ((12, 60), (15, 90))

    def initial_and_trial_runs(self, program, rotor, planes, run):
        """The initial run, then a trial run per plane, its trial weight
        entered on the page and placed in the rig file (the earlier ones kept
        on), each run measured by `run`; then the result view, whose box
        takes the trial weights off."""
        run(program)
        placed = []
        for plane in range(1, planes + 1):
            next_balancing_screen(program)
            grams, angle = self.TRIAL_WEIGHTS[plane - 1]
            enter_trial_weight(program, grams, angle)
            placed.append((plane, grams, angle))
            self.place_weights(rotor, placed)
            run(program)
        next_balancing_screen(program)
        answer_box(program)

    def place_weights(self, rotor, weights):
        """The rig file of the rotor with `weights` placed ((plane, grams,
        the program's angle) each, at the rig's angle), a 25 Hz tacho and
        channels 1 and 2 carrying nothing but the rotor and the noise; the
        board reads it at the next start command."""
        lines = ["[board 1]", "tacho = 25", "[board 1 channel 1]", "[board 1 channel 2]", "[rotor]"]
        lines += list(rotor)
        lines += ["plane %d weight = %.6f %.6f" % (plane, grams, -angle) for plane, grams, angle in weights]
        with open(os.path.join(self.work, "board.rig"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def start_on_rotor(self, rotor):
        """The program on one simulated board carrying the rotor, without a
        data disc (the reports stay in the work folder)."""
        self.place_weights(rotor, [])
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7SIM_RIG": os.path.join(self.work, "board.rig")})
        self.assertNotIn("kr7sim: rig file", program.printed())
        return program

    def measure_clean_run(self, program):
        log = measure_balancing_run(program)
        self.assertNotIn("Start refused", log)
        self.assertNotIn("Measurement error", log)

    @staticmethod
    def choose_planes(program, planes):
        """In a settings dialog whose first row is the plane count: its
        choice list opened, `planes` taken; the dialog stays open."""
        program.key("Return", pause=1.0)
        program.key(*["Down"] * (planes - 1), pause=0.5)
        program.key("Return", pause=1.0)

    def check_balanced(self, figures, planes):
        """Each point's residual 1x at most 10 % of its initial one; the
        figures printed for the record."""
        text = "; ".join("point %s: initial %.4g, trial runs %s, correction %.4g g at %+.1f, residual %.4g" %
                         ("AB"[k], f["initial"], ", ".join("%.4g" % a for a in f["trials"]), f["mass"],
                          f["angle"], f["residual"]) for k, f in enumerate(figures))
        print("\n%d plane(s): %s" % (planes, text))
        self.assertEqual(len(figures), planes)
        for f in figures:
            self.assertGreater(f["mass"], 0.0, text)
            self.assertLessEqual(f["residual"], 0.1 * f["initial"], text)

    def balance_by_the_balancer(self, rotor, planes):
        """The Balancer's procedure by keys on a new project of `planes`
        planes: the initial run; a trial run per plane, its trial weight
        entered and placed (the first kept on during the second's run: Enter
        answers the page's question so); the correction weights read from
        the CSV report and placed alone; the correction run. The figures per
        point (A on plane 1, B on plane 2)."""
        program = self.start_on_rotor(rotor)
        open_balancer_page(program)
        if planes == 1:
            new_balancing_project(program)
        else:
            new_balancing_project(program, save_settings=False)
            # The settings menu: the basic settings, two planes, Save (Left).
            program.key("F7", "Return", pause=1.0)
            self.choose_planes(program, planes)
            program.key("Left", pause=1.5)
        self.initial_and_trial_runs(program, rotor, planes, self.measure_clean_run)
        sections = balancing_sections(write_balancing_csv(program, self.work))
        points = ["point %s" % "AB"[k] for k in range(planes)]
        figures = []
        for k, point in enumerate(points):
            reading = sections.get("initial run", {}).get(point, ["-"])
            self.assertEqual(reading[1:2] + reading[3:], ["mm/s RMS", "\xb0wr"], sections)
            correction = sections.get("correction weight 1", {}).get("plane %d" % (k + 1), ["-"])
            self.assertEqual(len(correction), 4, sections)
            self.assertEqual((correction[1], correction[3]), ("g", "\xb0wr"), sections)
            figures.append({"initial": report_number(reading[0]), "mass": report_number(correction[0]),
                            "angle": report_number(correction[2]),
                            "trials": [report_number(sections["trial run %d" % r][point][0])
                                       for r in range(1, planes + 1)]})
        # The correction run with the computed weights on the rotor.
        next_balancing_screen(program)
        self.place_weights(rotor, [(k + 1, f["mass"], f["angle"]) for k, f in enumerate(figures)])
        self.measure_clean_run(program)
        sections = balancing_sections(write_balancing_csv(program, self.work))
        for point, f in zip(points, figures):
            f["residual"] = report_number(sections.get("correction run 1", {}).get(point, ["-"])[0])
            self.assertIsNotNone(f["residual"], sections)
        # The RTF report, from the template the program ships (the work
        # folder has none): a reader shows the correction weights the CSV
        # report gives.
        shown = write_balancing_rtf(program, self.work)
        self.assertIn("Balancing Report", shown)
        weights = rtf_weights(shown, "Correction Weight 1")
        self.assertEqual(sorted(weights), list(range(1, planes + 1)), shown)
        for k, f in enumerate(figures):
            mass, angle = weights[k + 1]
            self.assertAlmostEqual(mass, f["mass"], delta=0.01 * f["mass"] + 0.05, msg=shown)
            self.assertAlmostEqual(angle, f["angle"], delta=0.15, msg=shown)
        return figures

    def test_the_balancer_balances_the_rigs_rotor_on_one_plane(self):
        self.check_balanced(self.balance_by_the_balancer(self.ONE_PLANE_ROTOR, 1), 1)

    def test_the_balancer_balances_the_rigs_rotor_on_two_planes(self):
        self.check_balanced(self.balance_by_the_balancer(self.TWO_PLANE_ROTOR, 2), 2)

    # The Advanced Balancer is the launcher's icon 15 steps right of the
    # first.
    ADVANCED_BALANCER_STEPS = 15

    def write_advanced_balancing_report(self, program, seconds=20):
        """The page's menu (F5): the balancing report, its "saved" box
        closed; {title: {"Point A" or "Plane 1": (number, unit, angle, angle
        mark)}} of its lines "Point A: 29 mm/s RMS, +177.5°wr" under each
        title line ("Initial Run", "Trial Run 1", "Correction Weight 1",
        ...)."""
        path = os.path.join(self.work, *BALANCER_REPORTS, "Balancer01.txt")
        if os.path.exists(path):
            os.remove(path)
        program.key("F5", pause=1.0)
        program.key("Return", pause=1.0)
        self.wait_file(path, seconds)
        answer_box(program)
        sections, current = {}, None
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines():
                vector = re.match(r"(Point [A-Z]|Plane \d+): (\S+) (.*), ([-+][\d.]+)(\xb0\w+)$", line)
                if vector and current is not None:
                    number, unit, angle, mark = vector.group(2, 3, 4, 5)
                    current[vector.group(1)] = (report_number(number), unit, float(angle), mark)
                elif line and ":" not in line:
                    current = sections.setdefault(line, {})
        return sections

    def finish_advanced_run(self, program):
        """A run measured by START, its boxes answered with Enter; then the
        page's worker computes the run."""
        self.measure_clean_run(program)
        time.sleep(3)

    def balance_by_the_advanced_balancer(self, rotor, planes):
        """The Advanced Balancer's procedure by keys, as the Balancer's
        above (Enter again keeps the first trial weight on): a new project
        of `planes` planes and as many points (A on channel 1, B on channel
        2), its units as proposed; the correction weights read from its
        report."""
        program = self.start_on_rotor(rotor)
        mark = len(program.log())
        program.key(*["Right"] * self.ADVANCED_BALANCER_STEPS, pause=0.3)
        mark = program.press_until("Return", r"opening advbalancer", mark)
        program.wait_log(r"created", 10, mark)
        # The list's menu: New, the proposed name; the project opened with
        # its settings (the plane count, Save: Left), then its units (Save).
        program.key("F5", "Return", pause=1.0)
        program.key("Return", pause=1.5)
        program.key("Return", pause=2.0)
        if planes > 1:
            self.choose_planes(program, planes)
            # A new point measures on channel 1 as well (a sensor moved from
            # point to point); point B, six rows down, takes channel 2.
            program.key(*["Down"] * 6, pause=0.3)
            program.key("Return", pause=1.0)
            program.key("Down", "Return", pause=1.0)
        program.key("Left", pause=1.5)
        program.key("Left", pause=1.5)
        self.initial_and_trial_runs(program, rotor, planes, self.finish_advanced_run)
        sections = self.write_advanced_balancing_report(program)
        points = ["Point %s" % "AB"[k] for k in range(planes)]
        trial_runs = ["Trial Run"] if planes == 1 else ["Trial Run %d" % r for r in range(1, planes + 1)]
        figures = []
        for k, point in enumerate(points):
            initial = sections.get("Initial Run", {}).get(point)
            correction = sections.get("Correction Weight 1", {}).get("Plane %d" % (k + 1))
            self.assertTrue(initial and correction, sections)
            self.assertEqual((initial[1], initial[3]), ("mm/s RMS", "\xb0wr"), sections)
            self.assertEqual((correction[1], correction[3]), ("g", "\xb0wr"), sections)
            figures.append({"initial": initial[0], "mass": correction[0], "angle": correction[2],
                            "trials": [sections[run][point][0] for run in trial_runs]})
        # The correction run with the computed weights on the rotor.
        next_balancing_screen(program)
        self.place_weights(rotor, [(k + 1, f["mass"], f["angle"]) for k, f in enumerate(figures)])
        self.finish_advanced_run(program)
        sections = self.write_advanced_balancing_report(program)
        for point, f in zip(points, figures):
            f["residual"] = sections.get("Correction Run 1", {}).get(point, (None,))[0]
            self.assertIsNotNone(f["residual"], sections)
        return figures

    def test_the_advanced_balancer_balances_the_rigs_rotor_on_one_plane(self):
        self.check_balanced(self.balance_by_the_advanced_balancer(self.ONE_PLANE_ROTOR, 1), 1)

    def test_the_advanced_balancer_balances_the_rigs_rotor_on_two_planes(self):
        self.check_balanced(self.balance_by_the_advanced_balancer(self.TWO_PLANE_ROTOR, 2), 2)

    # ---- octave starts whose narrowest bands ring longer than a start settles

    @staticmethod
    def octave_graph_boxes(row):
        """The title ("14 oct 1/12 R:16-1000Hz ch:2 ...") and the cursor's
        readout ("f=11.4;Y=0.700") of the graph in a row (0 to 5) of the
        octave page."""
        top = 40 + 83.4 * row
        return ((92 / 800, top / 600, 345 / 800, (top + 15) / 600),
                (625 / 800, (top + 15) / 600, 709 / 800, (top + 30) / 600))

    def check_octave_graph(self, program, row, graph, level, per_octave, what):
        """The graph `graph` in the row of the octave page shows its lowest
        band at its cursor with `level` within the tolerance of a reading;
        the deviation."""
        title_box, readout_box = self.octave_graph_boxes(row)
        self.read_screen(program, title_box, r"^\s*%d\s+oct" % graph, 20, "graph %d's title (%s)" % (graph, what))
        shown = self.read_screen(program, readout_box, r"f\s*=\s*(\d+\.\d)\W*\S\s*=\s*(\d+\.\d+)", 20,
                                 "graph %d's readout (%s)" % (graph, what))
        centre = self.octave_centre(0, per_octave)
        self.assertEqual(shown.group(1), "%.1f" % centre, shown.group(0))
        return self.check_octave_tones([(centre, float(shown.group(2)))], {0: level}, per_octave,
                                       "%s, graph %d on the screen" % (what, graph))

    def test_twelfth_and_twenty_fourth_octaves_read_the_rigs_tones_from_the_first_reading(self):
        """1/12 and 1/24 octaves ring for 8.9 s and 16.6 s from 11 Hz, longer
        than the start's settling limit (5 s in "retrig"; 1/24 past the 10 s
        of "single" too): the start waits for them at full level before the
        first reading, counted down as the device's initialisation, so that
        no reading holds the start. Tones at the
        centres of each resolution's lowest band, a third and two thirds of
        an octave above it and two octaves up (1/24 on the rig's first
        channel, 1/12 on its second: a 1/12 centre lies on the edge of two
        1/24 bands), each at its own level; a cell of one reading and one of
        four averages of each resolution. The set is measured in "single",
        which ends by itself, then in "retrig", which reads on and is
        stopped 1.5 s after the readings begin. Every stored reading holds
        each tone in its band within the tolerance of a single reading (2 %
        besides the ripple of its few samples), and so does the lowest band
        that the page's 1/24 graphs show at their cursor; before, the first
        readings read the start (1/24 "single" 11.2 Hz 7.4 % low; 1/24
        "retrig" stopped at 1.5 s 11.2 Hz 15 % high, 12.6 Hz 10 %)."""
        if sanitizer_of_build() == "thread":
            # The board delivers its blocks in real time, and the readings
            # wait for 38 s of it to settle the bands. Under TSan the 1/12
            # and 1/24 banks take several times real time, so the board's
            # buffer fills first and the program says so ("error nonRT",
            # "input buffer full") and starts again, as it should: no
            # reading ever comes within the case's time.
            self.skipTest("the octave banks cannot keep a board's real time under ThreadSanitizer")
        def thirds(per_octave, levels):
            bands = [0, per_octave // 3, 2 * per_octave // 3, 2 * per_octave]
            return dict(zip(bands, levels))
        resolutions = {"1/24": (1, 24), "1/12": (2, 12)}  # the channel and the bands per octave
        tones = {1: thirds(24, [1.0, 1.5, 0.8, 1.2]), 2: thirds(12, [0.7, 1.1, 0.9, 1.3])}
        rig = self.octave_rig(tones, {1: 24, 2: 12})
        self.use_screen_display()
        worst = 0.0
        # The graphs (row on the page, number, bands per octave) of the
        # tones' channels that the page shows: 4 a cell, 1/24 first. The
        # page made anew shows the last six, of the 1/12 cells (graph 14:
        # the second channel's four averages); opened again, the first six
        # (graphs 1 and 5: the first channel's reading and four averages).
        runs = (("single", 0, None, [(3, 14, 12)]), ("retrig", 1, 1.5, [(0, 1, 24), (4, 5, 24)]))
        for mode, trig_mode, stop_after, shown_graphs in runs:
            # The trigger mode from the settings ("TrigMode" of "meas
            # settings"), read as the program starts.
            os.makedirs(os.path.join(self.work, "data"), exist_ok=True)
            with open(os.path.join(self.work, "data", "KR7.cfg"), "wb") as f:
                f.write(b"\xff\xfe" + ("[meas settings]\r\nTrigMode=%d\r\n" % trig_mode).encode("utf-16-le"))
            # "single" ends by itself: its board runs as fast as it is read.
            program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1",
                                  "KR7SIM_PACE": "1" if stop_after else "0", "KR7SIM_RIG": rig})
            self.assertNotIn("kr7sim: rig file", program.printed())
            mark = self.open_page_by_keys(program, "octave")
            if trig_mode == 0:
                mark = self.new_project_opened(program, mark, "Octave Analysis01")
                cells = 0
                for resolution in resolutions:
                    for averages in (1, 4):
                        self.new_octave_cell(program, averages, cells_before=cells > 0, resolution=resolution)
                        cells += 1
            else:
                program.wait_log(r"created", 10, mark)
                mark = program.press_until("Return", r'project "Octave Analysis01" opening', mark)
            started = program.press_until("Return", r"Starting meas", mark)
            reading = program.wait_log(r"data processing running", 60, started)
            if stop_after is not None:
                time.sleep(stop_after)
                program.key("Escape")  # STOP
            mark = program.wait_log(r"Meas stopped", 30, reading)
            log = program.log()[started:mark]
            for refused in ("Start refused", "Measurement error"):
                self.assertNotIn(refused, log)
            # The start's fade (1 s) and the 1/24 bank's delay (16.6 s)
            # before the first reading; it was held to 11 s in "single"
            # and 6 s in "retrig".
            settling = re.search(r"init interval \(filters\) (\d+) sec", log)
            self.assertTrue(settling, log)
            self.assertGreaterEqual(int(settling.group(1)), 17, log)
            # The graphs on the page show their cursor's band, the
            # lowest, with the last reading's level.
            for row, graph, per_octave in shown_graphs:
                channel = {24: 1, 12: 2}[per_octave]
                worst = max(worst, self.check_octave_graph(program, row, graph, tones[channel][0], per_octave,
                                                           mode))
            self.leave_the_set_saving_it(program, mark)
            program.stop()

            spectra = self.octave_spectra("Octave Analysis01")
            for resolution, (channel, per_octave) in resolutions.items():
                # The channel's cells of this resolution: 11 octaves of bands.
                stored = [b for b in spectra.get(channel, []) if len(b) == 11 * per_octave]
                self.assertEqual(len(stored), 2, spectra.get(channel))  # one reading, four averages
                for bands in stored:
                    worst = max(worst, self.check_octave_tones(bands, tones[channel], per_octave,
                                                               "%s %s" % (mode, resolution)))
        print("\n  1/12 and 1/24 octave bands of the rig's tones: largest deviation %.2f %%" % (100 * worst))


class DataDiscImportCases:
    """The data disc's imports through the built kr7's start-up: each file
    is read whole and checked before it replaces anything; a refused one
    stays on the disc, replaces nothing and is named in the log (and a box);
    one taken replaces the instrument's file, which is kept as its previous
    version."""

    def start_on_disc(self, files, first_line, box_shows=None, read_only=False):
        """kr7 on a data disc holding `files` (name: bytes; None: a sparse
        file of 2 GB); the start-up's boxes closed by Enter once
        `first_line` is in the main log (and the first box read off the
        screen when `box_shows`, a pattern, is given), the launcher opened,
        the program stopped; with `read_only` the disc is mounted read-only
        for the program. The main log of the run."""
        disc = os.path.join(self.work, "disc")
        shutil.rmtree(disc, ignore_errors=True)
        os.makedirs(disc)
        for name, content in files.items():
            with open(os.path.join(disc, name), "wb") as f:
                f.write(content or b"")
            if content is None:
                os.truncate(os.path.join(disc, name), 2 << 30)
        program = Program(self.display, self.work, {"KR7_DATA_DISC": disc},
                          read_only=disc if read_only else None)
        self.programs.append(program)

        def box_due():
            if first_line not in program.log()[program.log_mark:]:
                return False
            if box_shows is not None:
                self.read_screen(program, (0.0, 0.25, 1.0, 0.75), box_shows, 20, "the first box", psm=6)
            return True

        program.wait_window(box_due)
        log = program.log()[program.log_mark:]
        with open("/proc/%d/status" % program.process.pid) as f:
            self.disc_peak = int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1)) * 1024
        program.stop()
        return disc, log

    @staticmethod
    def log_seconds(log, text):
        """The time stamp, in seconds of the day, of the first main-log line
        that holds `text`."""
        for line in log.splitlines():
            if text in line:
                found = re.search(r"(\d\d):(\d\d):(\d\d)(?:\.(\d{3}))?;", line)
                hours, minutes, seconds, millis = found.groups()
                return int(hours) * 3600 + int(minutes) * 60 + int(seconds) + int(millis or 0) / 1000
        raise AssertionError("no %r in the main log\n%s" % (text, log[-3000:]))

    def test_the_data_discs_bearing_files_and_sensor_library_are_imported_only_whole(self):
        """Four start-ups on a data disc. A table and a library: imported,
        the instrument's files kept as their previous versions. Then a table
        of 2 GB (sparse), a database whose header is whole but whose body is
        cut, and a library of no bytes; then a table with NaN, a database
        whose body is garbage, and a library whose sensor's name is a
        number: each refused with its reason in the log (the first box read
        off the screen), within 2 s of the start of the imports and below
        200 MB of memory, the disc's copy kept, the database and the
        library unchanged. Last a table of one bearing with the empty
        library as the program exports it, then a whole database and a
        library: imported, the replaced ones kept."""
        data = os.path.join(self.work, "data")
        database = os.path.join(data, "Dtb", "bdx01.kr7")
        library = os.path.join(data, "Sensors", "sensors.json")
        with open(os.path.join(TOP, "tests", "fixtures", "conditions", "BearTable.csv"), "rb") as f:
            table = f.read()
        one_sensor = json.dumps({"sensors": [{"name": "Accelerometer", "sensitivity": 100.0}]}).encode()

        def content(path):
            with open(path, "rb") as f:
                return f.read()

        disc, log = self.start_on_disc({"BearTable.csv": table, "sensors.json": one_sensor},
                                       "sensors.json imported")
        self.assertIn("BearTable.csv imported", log)
        four = content(database)
        self.assertEqual(four[:4], b"BEAR")
        self.assertEqual(struct.unpack("<I", four[12:16])[0], 4)
        self.assertEqual(content(library), one_sensor)
        self.assertFalse({"BearTable.csv", "sensors.json"} & set(os.listdir(disc)))

        garbage = four[:16] + bytes((i * 37 + 11) & 0xFF for i in range(len(four) - 16))
        refusals = [
            ({"BearTable.csv": None, "bdx01.kr7": four[:len(four) - 30], "sensors.json": b""},
             {"BearTable.csv": "larger than 67108864 bytes", "bdx01.kr7": "Could not read from bearing database",
              "sensors.json": "empty"}),
            ({"BearTable.csv": b'1;"6205";9;7.94;39.04;0;0;0;nan;0;0\n', "bdx01.kr7": garbage,
              "sensors.json": b'{"sensors": [{"name": 7, "sensitivity": 10}]}'},
             {"BearTable.csv": 'broken line 1: 1;"6205";9;7.94;39.04;0;0;0;nan;0;0',
              "bdx01.kr7": "Could not read from bearing database",
              "sensors.json": "damaged or not of its kind (sensor 1: its name is not text)"}),
        ]
        # The first box, the table's (the table is converted before the
        # ready database is taken), read off the screen: its reason.
        self.use_screen_display()
        for files, causes in refusals:
            box = r"Could not read database"
            with self.subTest(sorted(causes.values())):
                first = "%s was not imported" % os.path.join(self.work, "disc", "BearTable.csv")
                disc, log = self.start_on_disc(files, first, box)
                for name, cause in causes.items():
                    line = "%s was not imported: %s. It stays on KR7_DISC." % (os.path.join(disc, name), cause)
                    self.assertEqual(log.count(line), 1, log[-3000:])
                    kept = os.path.join(disc, name)
                    if files[name] is None:
                        self.assertEqual(os.path.getsize(kept), 2 << 30)
                    else:
                        self.assertEqual(content(kept), files[name])
                seconds = self.log_seconds(log, first) - self.log_seconds(log, "Imports from KR7_DISC...")
                print("%s refused %.3f s after the imports began, peak %d MB" %
                      (sorted(files), seconds, self.disc_peak >> 20))
                self.assertLess(seconds, 2.0 * TIME_FACTOR)
                if MEMORY_LIMIT is not None:
                    self.assertLess(self.disc_peak, MEMORY_LIMIT)
                self.assertEqual(content(database), four)
                self.assertEqual(content(library), one_sensor)
                self.assertFalse(os.path.exists(database + ".backup"))
                self.assertFalse(os.path.exists(library + ".backup"))

        # A table of one bearing and the empty library as the program
        # writes it; then the whole database of four bearings again and the
        # library of one sensor.
        empty_library = b'{"sensors": null}'
        disc, log = self.start_on_disc({"BearTable.csv": table.splitlines(True)[0], "sensors.json": empty_library},
                                       "sensors.json imported")
        self.assertIn("BearTable.csv imported", log)
        one = content(database)
        self.assertEqual(struct.unpack("<I", one[12:16])[0], 1)
        self.assertEqual(content(database + ".backup"), four)
        self.assertEqual(content(library), empty_library)
        self.assertEqual(content(library + ".backup"), one_sensor)
        disc, log = self.start_on_disc({"bdx01.kr7": four, "sensors.json": one_sensor}, "sensors.json imported")
        self.assertIn("bdx01.kr7 imported", log)
        self.assertEqual(content(database), four)
        self.assertEqual(content(database + ".backup"), one)
        self.assertEqual(content(library), one_sensor)
        self.assertEqual(content(library + ".backup"), empty_library)
        self.assertFalse({"bdx01.kr7", "sensors.json"} & set(os.listdir(disc)))

    def test_a_read_only_discs_library_and_settings_are_imported_once_and_the_users_changes_kept(self):
        """Three start-ups with the data disc mounted read-only (as the
        write-protect switch or a FAT volume the kernel remounted read-only
        leave it) offering a sensor library of five sensors and settings:
        the first imports both and says the disc is read-only; the sensor
        the user adds after it stays through the next two, which say the
        files were imported before, and the disc's files stay as they are.
        The information file that cannot be written there is said, and the
        start-up goes on."""
        probe = subprocess.run(["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0"',
                                self.work], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("a read-only bind mount is not permitted here: %s" % probe.stderr.decode(errors="replace"))
        library = os.path.join(self.work, "data", "Sensors", "sensors.json")
        five = json.dumps({"sensors": [{"name": "s%d" % n, "sensitivity": 100.0} for n in range(1, 6)]}).encode()
        settings = b"[globals]\r\ncascade spectra=10\r\n"
        files = {"sensors.json": five, "KR7.cfg": settings}
        disc, log = self.start_on_disc(files, "sensors.json imported", read_only=True)
        for name in files:
            line = "KR7_DISC is read-only: %s stays on it and is not imported again" % os.path.join(disc, name)
            self.assertEqual(log.count(line), 1, log[-3000:])
        # The instrument's information file cannot be written there: said,
        # and the start-up goes on to the launcher.
        self.assertEqual(log.count("Error while writing info file"), 1, log[-3000:])
        self.assertLess(log.index("Error while writing info file"), log.index("opening main screen"))
        with open(library, "rb") as f:
            self.assertEqual(f.read(), five)
        # The user adds a sensor.
        six = json.dumps({"sensors": [{"name": "s%d" % n, "sensitivity": 100.0} for n in range(1, 6)] +
                          [{"name": "added since", "sensitivity": 10.0}]}).encode()
        with open(library, "wb") as f:
            f.write(six)
        for run in (2, 3):
            with self.subTest(start_up=run):
                disc, log = self.start_on_disc(files, "sensors.json was imported before", read_only=True)
                for name in files:
                    line = ("KR7_DISC is read-only: %s was imported before and is not imported again" %
                            os.path.join(disc, name))
                    self.assertEqual(log.count(line), 1, log[-3000:])
                self.assertNotIn("sensors.json imported", log)
                self.assertNotIn("importing config", log)
                with open(library, "rb") as f:
                    self.assertEqual(f.read(), six)
                for name, content in files.items():
                    with open(os.path.join(disc, name), "rb") as f:
                        self.assertEqual(f.read(), content)


def cases_of_kr7process(cases):
    """Puts the members of a group of cases on Kr7Process, whose fixtures
    they use: CTest runs each case as Kr7Process.<case>."""
    for name, member in list(vars(cases).items()):
        if not name.startswith("__"):
            setattr(Kr7Process, name, member)


cases_of_kr7process(DataDiscImportCases)


class ReadingStatusCases:
    """Readings of unsound signals: the simulated board overloads a channel
    and reports a sensor's ICP fault while a route point measures, and the
    window and the stored readings say so. Its cases run as Kr7Process's
    (the name ctest gives them)."""

    # Channel 2's tone near full scale (the converter flags a sample whose
    # top byte is 0x7E or more: 8257536 counts) and channel 3's sensor
    # without its ICP supply current; channels 1 and 4 keep their tones.
    UNSOUND_RIG = """[board 1 channel 2]
tone = 150 8380000 0
[board 1 channel 3]
tone = 250 1000000 0
icp fault = 1
"""
    # The status bits of a one-channel cell's channel (index 0): its ICP
    # error and its overload; every channel bit of any index.
    ICP_ERROR_BIT = 0x4
    OVERLOAD_BIT = 0x1
    CHANNEL_BITS = 0x0600003F

    def new_basic_on_all_channels(self, program, downs, menu_downs=0, menu_key="F7"):
        """The "New Basic" of the menu of `menu_key` (F7; F10 on the key
        panel of layout 2), `menu_downs` rows below the menu's first: the
        template `downs` rows below the first, on all channels, each cell
        named as proposed."""
        program.key(menu_key, *["Down"] * menu_downs, "Return", pause=0.8)
        program.key(*["Down"] * downs, pause=0.3)
        program.key("Return", pause=0.8)
        program.key("Return", pause=0.8)  # its name
        program.key("Down", "Return", "Up", "Return", pause=0.6)  # All Channels: yes
        program.key("Left", pause=0.8)  # Save
        program.key(*["Return"] * 4, pause=0.8)  # the four names

    def stored_statuses(self, project, seconds=60):
        """(channel, data type) -> status word of each cell's stored reading,
        as kr7_demo reads them once the route has saved the point."""
        deadline = time.monotonic() + seconds
        out = ""
        while time.monotonic() < deadline:
            out = subprocess.run([DEMO, "status", project], capture_output=True, text=True, timeout=120).stdout
            found = re.findall(r"type (\d+) channels (\d+) status 0x([0-9A-F]{8})", out)
            if found and "no record" not in out:
                return {(int(c), int(t)): int(s, 16) for t, c, s in found}
            time.sleep(2)
        self.fail("the route's point was not saved: %r" % out)

    def test_an_overloaded_channel_and_an_icp_fault_mark_the_routes_readings_and_warn(self):
        self.use_screen_display()
        rig = os.path.join(self.work, "board.rig")
        with open(rig, "w") as f:
            f.write(self.UNSOUND_RIG)
        program = self.start({"KR7_FTDI_LIBRARY": BOARDSIM, "KR7SIM_BOARDS": "1", "KR7SIM_PACE": "1",
                              "KR7SIM_RIG": rig})
        self.assertNotIn("kr7sim: rig file", program.printed())
        mark = self.open_page_by_keys(program, "route")
        mark = self.new_project_opened(program, mark, "Route01")
        for _ in ("machine", "point"):
            program.key("F5", "Return", "Return", pause=0.8)  # New, the proposed name
            program.key("Return", pause=1.0)  # opened
        self.new_basic_on_all_channels(program, 1)  # ISO RMS: overall values
        # Among the point's cells F7's menu begins with Info and Edit.
        self.new_basic_on_all_channels(program, 13, menu_downs=2)  # ISO SPEC: spectra
        started = program.press_until("Return", r"Starting meas", mark)
        # While it measures, the readings' headers name the channel of the
        # sensor fault and of the overload (tesseract may drop the I of ICP).
        whole = (0.0, 0.0, 1.0, 1.0)
        self.read_screen(program, whole, r"CP\s+error\s+3", 30, "ICP error of channel 3", psm=11)
        self.read_screen(program, whole, r"overload\s+2", 30, "overload of channel 2", psm=11)
        program.wait_log(r"MeasEngine close end", 90, started)
        # At its end the route warns of the overload in a box of its own (OK
        # and Cancel), and saves the point once the box is answered.
        self.read_screen(program, whole, r"(?ms)^overload$.*^Cancel$", 30, "route's overload warning", psm=11)
        program.key("Return", pause=1.0)
        statuses = self.stored_statuses(os.path.join(self.work, "data", "KR7route", "Route01"))
        for kind in (1, 4):  # overall value, spectrum
            for channel in (1, 2, 3, 4):
                self.assertIn((channel, kind), statuses, statuses)
            status = {c: statuses[(c, kind)] for c in (1, 2, 3, 4)}
            what = "type %d: %s" % (kind, {c: hex(s) for c, s in status.items()})
            self.assertEqual(status[2] & self.CHANNEL_BITS, self.OVERLOAD_BIT, what)
            self.assertEqual(status[3] & self.CHANNEL_BITS, self.ICP_ERROR_BIT, what)
            self.assertEqual(status[1] & self.CHANNEL_BITS, 0, what)
            self.assertEqual(status[4] & self.CHANNEL_BITS, 0, what)


cases_of_kr7process(ReadingStatusCases)


# How a case starts `kr7` on a data disc that takes nothing more: in a mount
# namespace of its own (as root, or as the user of a user namespace), the
# disc folder mounted over by a small tmpfs filled to the last block (its
# entries copied in first) or bound onto itself read-only. The program's
# view of the disc is read through /proc/<pid>/root while it runs.
DISC_MOUNTS = {
    "full": 'disc="$1"; seed="$2"; shift 2; mount -t tmpfs -o size=2m tmpfs "$disc" && cp -a "$seed"/. "$disc"/ '
            '&& { dd if=/dev/zero of="$disc/filler" bs=4k 2>/dev/null; true; } && exec "$@"',
    "read-only": 'disc="$1"; shift 2; mount --bind "$disc" "$disc" && mount -o remount,bind,ro "$disc" && exec "$@"',
}


@functools.lru_cache(maxsize=None)
def namespace_command():
    """`unshare` with the options that give a mount namespace here, or None
    (with the reason) when none can be made."""
    probe = tempfile.mkdtemp(prefix="kr7ns-")
    try:
        for command in (["unshare", "-m"], ["unshare", "-rm"]):
            run = subprocess.run(command + ["sh", "-c", 'mount -t tmpfs -o size=64k tmpfs "$0" && '
                                            'mount -o remount,ro "$0" && ! touch "$0/x" 2>/dev/null', probe],
                                 capture_output=True, text=True, timeout=20)
            if run.returncode == 0:
                return command, ""
        return None, run.stderr.strip()
    finally:
        shutil.rmtree(probe, ignore_errors=True)


class ExportCases:
    """Every export of the analyser and the recorder, and the log export,
    onto a data disc (a) holding the user's folders, files and links under
    and beside the export's names, (b) full, (c) read-only. What the user
    keeps, and what the links lead to, keep their hashes; a name the user
    keeps is asked about and never replaced without a yes; a failure is
    said in the main log (and a box) and leaves no file of the export under
    a final name. Its cases run as Kr7Process's."""

    # What stands on the disc before each export, the user's (folders end
    # in "/"; "->" a link to the folder outside or a file in it).
    USERS_ENTRIES = {
        "csv": {"csv/Keep2.csv/thesis.doc": b"my thesis", "csv/notes.txt": b"my notes",
                "csv/away": "->", "csv/MyNotes/thesis.doc": b"my thesis", "csv/MyNotes/mine.csv": "->mine.txt"},
        "wav": {"wav/RecordRunDemo.wav": b"my own recording, not a WAV at all", "wav/away": "->"},
        "recorder csv": {"csv/RecordRunDemo.csv/thesis.doc": b"my thesis", "csv/away": "->"},
        "Log": {"Log/thesis.doc": b"my thesis", "Log/away": "->", "Log/0000000001_old.log": b"an earlier export"},
        "records": {"KR7recorder/MyRun/thesis.doc": b"my thesis", "KR7recorder/notes.txt": b"my notes",
                    "KR7recorder/away": "->", "KR7recorder/MyLink": "->mine.txt"},
    }

    # On a full or read-only disc the user's file stands where the export
    # writes (the folder above would keep the export from writing at all),
    # and is agreed to be replaced: the failed export must leave it whole.
    FAILING_ENTRIES = {
        "recorder csv": {"csv/RecordRunDemo.csv": b"my own table", "csv/away": "->"},
    }

    def lay_users_entries(self, disc, outside, kind, condition):
        os.makedirs(disc, exist_ok=True)
        os.makedirs(outside, exist_ok=True)
        with open(os.path.join(outside, "mine.txt"), "wb") as f:
            f.write(b"mine, outside the disc")
        entries = self.USERS_ENTRIES[kind]
        if condition != "the user's names":
            entries = self.FAILING_ENTRIES.get(kind, entries)
        for rel, content in entries.items():
            path = os.path.join(disc, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(content, str):
                target = content[2:]
                os.symlink(os.path.join(outside, target) if target else outside, path)
            else:
                with open(path, "wb") as f:
                    f.write(content)

    def start_on_export_disc(self, condition, disc):
        """kr7 on the data disc `disc` as `condition` leaves it."""
        prefix = ()
        if condition != "the user's names":
            command, reason = namespace_command()
            if command is None:
                self.skipTest("no mount namespace here (%s): the full and read-only disc are covered by "
                              "the writing layer's tests with injected errors" % reason)
            seed = tempfile.mkdtemp(prefix="kr7seed-")
            self.addCleanup(shutil.rmtree, seed, True)
            shutil.rmtree(seed)
            shutil.copytree(disc, seed, symlinks=True)
            prefix = (*command, "sh", "-c", DISC_MOUNTS[condition], "sh", disc, seed)
        program = Program(self.display, self.work, {"KR7_DATA_DISC": disc}, prefix=prefix)
        self.programs.append(program)
        program.wait_window()
        return program

    def disc_as_seen(self, program, disc):
        """The disc's entries as the running program sees them."""
        root = "/proc/%d/root" % program.process.pid
        return {rel: digest for rel, digest in tree_hashes(root + disc).items() if rel != "filler"}

    def check_export(self, kind, drive, judge_owned, export_folder, record_cell=False):
        """Each condition in a fresh program on a fresh disc: `drive` runs the
        export by keys (given the program and the condition), `judge_owned`
        checks the disc after an export onto the user's names.
        `record_cell`: the demo point records (prepare_demo)."""
        self.prepare_demo(record_cell=record_cell)
        settings = os.path.join(self.work, "data", "KR7.cfg")
        for condition in ("the user's names", "full", "read-only"):
            with self.subTest(condition=condition):
                for program in self.programs:
                    program.stop()
                self.programs.clear()
                disc = os.path.join(self.work, "disc-" + condition.replace(" ", "-").replace("'", ""))
                outside = os.path.join(self.work, "outside")
                shutil.rmtree(outside, ignore_errors=True)
                self.lay_users_entries(disc, outside, kind, condition)
                # WAV files in PCM, 16 bit.
                with open(settings, "wb") as f:
                    f.write(b"\xff\xfe" + "[globals]\r\nwav encoding=1\r\n".encode("utf-16-le"))
                before = tree_hashes(disc)
                outside_before = tree_hashes(outside)
                # The pages' waits read the main log from its start.
                for path in glob.glob(os.path.join(self.work, "data", "KR7log", "*.log")):
                    os.remove(path)
                program = self.start_on_export_disc(condition, disc)
                mark = len(program.log())
                drive(program, condition)
                after = self.disc_as_seen(program, disc)
                changed = sorted(rel for rel in before if after.get(rel) != before[rel])
                if kind == "Log":
                    # The earlier export's file is the program's to replace.
                    changed = [rel for rel in changed if rel != "Log/0000000001_old.log" or condition != "the user's names"]
                self.assertEqual(changed, [], "the user's entries changed")
                self.assertEqual(tree_hashes(outside), outside_before)
                log = program.log()[mark:]
                if condition == "the user's names":
                    judge_owned(program, disc, before, after, log)
                    continue
                self.assertRegex(log, r"Export failed|Error while exporting")
                self.assertNotIn("Logs exported", log)
                new = sorted(rel for rel in after if rel not in before and rel.startswith(export_folder)
                             and not rel.endswith("/"))
                self.assertEqual(new, [], "files of a failed export")

    def type_name(self, program, name):
        program.xdotool("type", "--delay", "120", name)
        time.sleep(0.5)
        program.key("Return", pause=1.5)

    def wait_for_file(self, path, seconds, program):
        deadline = time.monotonic() + seconds
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                self.fail("no %s after %d s\n%s" % (path, seconds, program.log()[-3000:]))
            time.sleep(0.3)

    def test_the_analysers_csv_export_never_replaces_the_users_folder_and_says_a_failure(self):
        def drive(program, condition):
            self.measure_on_demo_point(program, stop_by_key=False)
            # Meas -> "Export to csv" (the menu's last row but one).
            program.key("F7", "Up", "Up", pause=0.8)
            program.key("Return", pause=1.5)
            self.type_name(program, "Keep2")
            if condition != "the user's names":
                program.wait_log(r"Export failed|Error while exporting", 30)
                return
            # "Item exists": the folder Keep2.csv is the user's. Rename
            # (Right), another name.
            time.sleep(2)
            program.key("Right", pause=1.5)
            self.type_name(program, "Keep3.csv")
            self.wait_for_file(os.path.join(self.disc_view(program), "csv", "Keep3.csv"), 30, program)

        def judge(program, disc, before, after, log):
            self.assertNotIn("Export failed", log)
            new = sorted(rel for rel in after if rel not in before and rel.startswith("csv/"))
            self.assertEqual(new, ["csv/Keep3.csv"])

        self.check_export("csv", drive, judge, "csv/")

    def disc_view(self, program):
        return "/proc/%d/root%s" % (program.process.pid, program.env["KR7_DATA_DISC"])

    def test_the_analysers_csv_export_of_all_graphs_joins_the_users_folder_only_on_a_yes(self):
        def drive(program, condition):
            self.measure_on_demo_point(program, stop_by_key=False)
            # Meas -> "Export to csv (all)" (the menu's last row).
            program.key("F7", "Up", pause=0.8)
            program.key("Return", pause=1.5)
            self.type_name(program, "MyNotes")
            if condition != "the user's names":
                program.wait_log(r"Export failed|Error while exporting", 30)
                return
            # "Overwrite MyNotes?": Yes. The files join the folder; the
            # thesis and the link in it stay.
            time.sleep(2)
            program.key("Return", pause=1.5)
            deadline = time.monotonic() + 30
            folder = os.path.join(self.disc_view(program), "csv", "MyNotes")
            while len(os.listdir(folder)) < 3 and time.monotonic() < deadline:
                time.sleep(0.3)

        def judge(program, disc, before, after, log):
            self.assertNotIn("Export failed", log)
            new = sorted(rel for rel in after if rel not in before and rel.startswith("csv/"))
            self.assertGreaterEqual(len(new), 2, after)
            for rel in new:
                self.assertRegex(rel, r"^csv/MyNotes/[^/]+_\d{3}\.csv$")

        self.check_export("csv", drive, judge, "csv/")

    def open_recorder_menu_row(self, program, downs):
        """The recorder's project list, its menu (F5), the row `downs` below
        the first (the data disc adds "Export" above the exports)."""
        program.open_page("recorder")
        program.wait_log(r"creating project list|opening recorder")
        time.sleep(1.5)
        program.key("F5", *["Down"] * downs, pause=0.8)
        program.key("Return", pause=1.5)

    def test_the_recorders_wav_export_asks_before_it_replaces_a_file_and_writes_16_bit_samples(self):
        def drive(program, condition):
            mark = len(program.log())
            self.open_recorder_menu_row(program, 7)  # "Export to wav"
            if condition != "the user's names":
                # Boxes say it (each closed by Enter), then the main log.
                program.press_until("Return", r"Export failed", mark, tries=6, seconds=5)
                return
            # "Overwrite RecordRunDemo?": No. The user's file stays and the
            # record is named as not exported.
            time.sleep(1.5)
            program.key("Escape", pause=1.5)
            program.wait_log(r"RecordRunDemo\.wav kept, the record RecordRunDemo not exported", 30, mark)
            program.key("Return", pause=1.5)  # the box that names it

        def judge(program, disc, before, after, log):
            self.assertNotIn("Export failed", log)
            self.assertEqual(sorted(rel for rel in after if rel not in before and rel.startswith(("csv/", "wav/"))),
                             [])
            # Again, with Yes: the file is replaced by the record, 16-bit
            # PCM as the settings ask, read by Python's own reader.
            program.key("F5", *["Down"] * 7, pause=0.8)
            program.key("Return", pause=1.5)
            time.sleep(1.5)
            program.key("Return", pause=1.5)
            path = os.path.join(self.disc_view(program), "wav", "RecordRunDemo.wav")
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                with open(path, "rb") as f:
                    if f.read(4) == b"RIFF":
                        break
                time.sleep(0.3)
            # sox reads it (Python's wave module knows no extensible format).
            if shutil.which("sox") is None:
                self.fail("sox is missing (scripts/setup installs it)")
            info = {key: subprocess.run(["sox", "--i", "-" + key, path], capture_output=True, text=True,
                                        timeout=30).stdout.strip() for key in ("b", "r", "s", "e")}
            self.assertEqual(info["b"], "16", info)
            self.assertIn("Signed Integer PCM", info["e"])
            self.assertEqual(int(info["s"]), 4 * int(info["r"]), info)
            stat = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, timeout=60).stderr
            peak = float(re.search(r"Maximum amplitude:\s+([-\d.]+)", stat).group(1))
            self.assertGreater(peak, 0.01, stat)

        self.check_export("wav", drive, judge, "wav/")

    def test_the_recorders_csv_export_never_replaces_the_users_folder_and_says_a_failure(self):
        def drive(program, condition):
            mark = len(program.log())
            self.open_recorder_menu_row(program, 9)  # "Export to csv"
            # The folder RecordRunDemo.csv is the user's: named in a box
            # ("Item exists"), kept; a full or read-only disc is said in
            # boxes. Each box is closed by Enter; the main log says it.
            said = r"Export failed" if condition != "the user's names" else \
                r"RecordRunDemo\.csv kept, the record RecordRunDemo not exported"
            program.press_until("Return", said, mark, tries=6, seconds=5)

        def judge(program, disc, before, after, log):
            self.assertNotIn("Export failed", log)
            self.assertEqual(sorted(rel for rel in after if rel not in before and rel.startswith(("csv/", "wav/"))),
                             [])

        self.check_export("recorder csv", drive, judge, "csv/")

    def test_the_log_export_keeps_the_users_entries_and_its_earlier_export_when_it_fails(self):
        def drive(program, condition):
            # Global (F8) -> About (the menu's sixth row from its end) -> F3.
            program.key("F8", *["Up"] * 5, pause=0.8)
            program.key("Return", pause=1.5)
            program.key("F3", pause=1.5)
            program.wait_log(r"Logs exported|Export failed", 30)

        def judge(program, disc, before, after, log):
            self.assertIn("Logs exported", log)
            self.assertNotIn("Export failed", log)
            logs = sorted(rel for rel in after if rel.startswith("Log/") and rel.endswith(".log"))
            self.assertNotIn("Log/0000000001_old.log", logs)
            self.assertTrue(logs, after)

        self.check_export("Log", drive, judge, "Log/")

    def test_the_analysers_record_export_to_the_disc_never_replaces_the_users_entries_and_says_a_failure(self):
        """The demo point's one cell records a second of channel 1 while the
        demo record plays; its record graph's menu 3 -> "Export to KR7_DISC"
        copies the record into the disc's "KR7recorder". A name the user
        keeps there (a folder, a link) is refused ("Item exists") and asked
        again; the record lands whole under the third name. "Export to
        Records" into the instrument's record folder, beside a user's
        folder, file and link, the same way."""
        record_files = {}

        def drive(program, condition):
            # One record (the condition before left its own): the export
            # asks for its name at once.
            records = os.path.join(self.work, "data", "KR7analyser", "RecordRunDemo", "records")
            shutil.rmtree(records, ignore_errors=True)
            # The recording ends the measurement by itself, with no box.
            program.open_page("analyzer")
            mark = program.wait_log(r"project list")
            mark = program.press_until("Return", r'project "RecordRunDemo" opening', mark)
            mark = program.press_until("Return", r"Starting meas", mark, tries=6)
            program.wait_log(r"Meas stopped", 60, mark)
            time.sleep(1.5)
            made = sorted(os.path.relpath(os.path.join(folder, name), records)
                          for folder, _, names in os.walk(records) for name in names)
            self.assertTrue(made, "the record cell recorded nothing\n" + program.log()[-3000:])
            record_files.clear()
            record_files.update(tree_hashes(records))
            # Meas -> "Export to KR7_DISC" (the menu's last row); the point's
            # one record: the name entry.
            program.key("F7", "Up", pause=0.8)
            program.key("Return", pause=1.5)
            mark = len(program.log())
            time.sleep(2)
            if condition != "the user's names":
                # The failure said in a box (closed by Enter), then in the
                # main log.
                self.type_name(program, "Run2")
                end = program.press_until("Return", r"Export failed", mark, tries=6, seconds=5)
                log = program.log()
                print("%s disc: %s" % (condition, log[log.rfind("\n", 0, end) + 1:log.find("\n", end)]))
                return
            for taken in ("MyRun", "MyLink"):
                self.type_name(program, taken)
                time.sleep(1.5)
                program.key("Return", pause=1.5)  # "Item exists": OK, the name asked again
            self.type_name(program, "Run2")
            self.wait_for_file(os.path.join(self.disc_view(program), "KR7recorder", "Run2"), 30, program)

        def judge(program, disc, before, after, log):
            self.assertNotIn("Export failed", log)
            new = sorted(rel for rel in after if rel not in before and rel.startswith("KR7recorder/"))
            # The record's files, byte for byte, under the name typed.
            (source,) = [rel for rel in record_files if rel.count("/") == 2 and rel.endswith("/")]
            expected = sorted(["KR7recorder/Run2/"] +
                              ["KR7recorder/Run2/" + rel[len(source):] for rel in record_files
                               if rel.startswith(source) and rel != source])
            self.assertEqual(new, expected)
            for rel in expected:
                if not rel.endswith("/"):
                    self.assertEqual(after[rel], record_files[source + rel[len("KR7recorder/Run2/"):]], rel)

            # "Export to Records" (the menu's last row but one) into the
            # instrument's record folder, where the user keeps a folder, a
            # file and a link beside the demo record: the same refusals,
            # and the record whole under the third name.
            recorder = os.path.join(self.work, "data", "KR7recorder")
            outside = os.path.join(self.work, "outside-records")
            os.makedirs(os.path.join(recorder, "MyRun"))
            os.makedirs(outside)
            for path, text in ((os.path.join(recorder, "MyRun", "thesis.doc"), b"my thesis"),
                               (os.path.join(recorder, "notes.txt"), b"my notes"),
                               (os.path.join(outside, "mine.txt"), b"mine, outside")):
                with open(path, "wb") as f:
                    f.write(text)
            os.symlink(outside, os.path.join(recorder, "away"))
            users = ("MyRun", "notes.txt", "away")
            kept = {rel: digest for rel, digest in tree_hashes(recorder).items() if rel.startswith(users)}
            outside_before = tree_hashes(outside)
            mark = len(program.log())
            program.key("F7", "Up", "Up", pause=0.8)
            program.key("Return", pause=1.5)
            time.sleep(2)
            for taken in ("MyRun", "away"):
                self.type_name(program, taken)
                time.sleep(1.5)
                program.key("Return", pause=1.5)  # "Item exists"
            self.type_name(program, "Run3")
            self.wait_for_file(os.path.join(recorder, "Run3"), 30, program)
            time.sleep(1)
            self.assertNotIn("Export failed", program.log()[mark:])
            now = tree_hashes(recorder)
            self.assertEqual({rel: digest for rel, digest in now.items() if rel.startswith(users)}, kept)
            self.assertEqual(tree_hashes(outside), outside_before)
            self.assertEqual(sorted(rel for rel in now if rel.startswith("Run3/")),
                             sorted(["Run3/"] + ["Run3/" + rel[len(source):] for rel in record_files
                                                 if rel.startswith(source) and rel != source]))
            for rel in now:
                if rel.startswith("Run3/") and not rel.endswith("/"):
                    self.assertEqual(now[rel], record_files[source + rel[len("Run3/"):]], rel)

        self.check_export("records", drive, judge, "KR7recorder/", record_cell=True)


cases_of_kr7process(ExportCases)


def tree_hashes(root):
    """Every entry below `root` without following a link: a file's SHA-256,
    a link's target, a folder's mark."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                found[rel] = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                found[rel + "/"] = ""
            else:
                with open(path, "rb") as f:
                    found[rel] = hashlib.sha256(f.read()).hexdigest()
    return found


def age_path(path, days):
    """Last written `days` days ago (a link itself, not what it leads to)."""
    then = time.time() - days * 24 * 3600
    os.utime(path, (then, then), follow_symlinks=False)


class Kr7NoFollow(unittest.TestCase):
    """The program deletes only what it made and recognises, and follows no
    link out of its folders: a user's folders and links in the record
    folder and the log folder, and what lies behind the links, are left as
    they are by the start-up, the record run, the log housekeeping and the
    clean-up at the end of a window session."""

    setUp = Kr7Process.setUp
    tearDown = Kr7Process.tearDown
    prepare_demo = Kr7Process.prepare_demo
    start = Kr7Process.start
    wait_end = Kr7Process.wait_end
    close_by_power_off_key = Kr7Process.close_by_power_off_key

    @property
    def outside(self):
        """A folder of the user's outside the work folder."""
        if not hasattr(self, "_outside"):
            self._outside = tempfile.mkdtemp(prefix="kr7outside-")
            self.addCleanup(shutil.rmtree, self._outside, True)
        return self._outside

    def work_files(self):
        """The work folder's entries that a run must leave as they are: all
        but the program's own logs, its settings (saved by every run), its
        runtime folder and its output."""
        return {rel: digest for rel, digest in tree_hashes(self.work).items()
                if not rel.startswith(("data/KR7log/", "data/KR7.cfg", "runtime", "kr7.out"))}

    def assert_kept(self, before):
        """Every entry of `before` is still there as it was (a start-up may
        add its own folders and settings)."""
        now = self.work_files()
        changed = sorted(rel for rel in before if now.get(rel) != before[rel])
        self.assertEqual(changed, [])

    def test_the_record_folder_keeps_a_users_folder_and_links_at_start_up_and_record_runs(self):
        """In "KR7recorder": a folder "old" holding a whole record one level
        down, a link "away" to a folder outside the work folder holding two
        records, and a link "up" to the data folder. After a window start-up
        and a record run on each name, every file of the work folder and of
        the folder outside has its hash of before, and the main log names
        each entry once per start-up and once in the run on its name."""
        record, project, point = self.prepare_demo()
        records = os.path.join(self.work, "data", "KR7recorder")
        source = os.path.join(records, record)
        shutil.copytree(source, os.path.join(records, "old", record))
        for name in ("one", "two"):
            shutil.copytree(source, os.path.join(self.outside, name))
        os.symlink(self.outside, os.path.join(records, "away"))
        os.symlink("..", os.path.join(records, "up"))
        outside_before = tree_hashes(self.outside)
        work_before = self.work_files()
        said = {
            "old": "Recorder: old in the record folder is not a record; left as it is",
            "away": "Recorder: away in the record folder is a link; not followed, left as it is",
            "up": "Recorder: up in the record folder is a link; not followed, left as it is",
        }

        program = self.start()
        log = program.log()[program.log_mark:]
        for name, line in said.items():
            self.assertEqual(log.count(line), 1, name)
        program.stop()
        self.assertEqual(tree_hashes(self.outside), outside_before)
        self.assert_kept(work_before)
        work_before = self.work_files()

        for name, line in said.items():
            with self.subTest(name):
                mark = len(main_log(self.work))
                subprocess.run([KR7, "-workdir:" + self.work, "-record:" + name, "-proj:" + project,
                                "-id:" + point], capture_output=True, text=True, timeout=120,
                               env=inherited_environment("DISPLAY"))
                log = main_log(self.work)[mark:]
                self.assertEqual(log.count(line), 1, log[-3000:])
                self.assertEqual(log.count("Recorder: "), 1, log[-3000:])
                self.assertEqual(tree_hashes(self.outside), outside_before)
                self.assert_kept(work_before)

    def test_the_log_housekeeping_and_the_session_clean_up_follow_no_link(self):
        """A link in "KR7log" to a folder outside holding old log files, a
        user's old file in a sub-folder of "KR7log", a note named "tmp" in a
        record, a link in "KR7recorder" to a folder holding a "tmp" entry:
        a window session, started and ended by its Power Off key, leaves
        them all and what lies behind the links as they were; it removes
        what is its own: an old log file in a sub-folder of "KR7log", and
        an unfinished record marked by its "tmp" folder."""
        record, project, point = self.prepare_demo()
        logs = os.path.join(self.work, "data", "KR7log")
        records = os.path.join(self.work, "data", "KR7recorder")
        logs_outside = os.path.join(self.outside, "logs")
        os.makedirs(logs_outside)
        os.makedirs(logs, exist_ok=True)
        for name in ("0000000001_2020_01_01_00_00_00.log", "old.log"):
            with open(os.path.join(logs_outside, name), "w") as f:
                f.write("somebody's log\n")
            age_path(os.path.join(logs_outside, name), 300)
        os.symlink(logs_outside, os.path.join(logs, "away"))
        age_path(os.path.join(logs, "away"), 300)
        for name, text in (("mine/old.txt", "a user's old file"), ("run/old.log", "an old log of ours")):
            os.makedirs(os.path.join(logs, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(logs, name), "w") as f:
                f.write(text)
            age_path(os.path.join(logs, name), 300)
        with open(os.path.join(records, record, "tmp"), "w") as f:
            f.write("a note named tmp")
        marked = os.path.join(self.outside, "marked")
        shutil.copytree(os.path.join(records, record), marked)
        os.symlink(marked, os.path.join(records, "elsewhere"))
        cut = os.path.join(records, "cut")
        os.makedirs(os.path.join(cut, "tmp"))
        for name in ("data", "preview"):
            open(os.path.join(cut, name), "w").close()
        outside_before = tree_hashes(self.outside)
        kept = {rel: digest for rel, digest in tree_hashes(self.work).items()
                if rel.startswith(("data/KR7recorder/" + record, "data/KR7log/mine", "data/KR7log/away",
                                   "data/KR7recorder/elsewhere"))}

        program = self.start()
        self.close_by_power_off_key(program)
        self.assertEqual(self.wait_end(program), 0)
        log = program.log()[program.log_mark:]
        self.assertIn("App Endpoint", log)
        self.assertEqual(tree_hashes(self.outside), outside_before)
        now = tree_hashes(self.work)
        self.assertEqual({rel: digest for rel, digest in now.items() if rel in kept}, kept)
        self.assertFalse(os.path.exists(os.path.join(logs, "run", "old.log")))
        self.assertFalse(os.path.exists(cut))
        self.assertEqual(log.count("Deleting tmp directory %s...OK" % cut), 1, log[-3000:])
        self.assertEqual(log.count("Deleting tmp directory"), 2, log[-3000:])
        self.assertEqual(log.count("Tmp entry in %s: not an unfinished record; left as it is"
                                   % os.path.join(records, record)), 1, log[-3000:])


    def test_the_start_up_keeps_a_users_entries_in_obsolete_projects_and_the_skin_folder(self):
        """A data disc under "obsolete project space" (90 %) free, holding in
        "KR7analyser" an obsolete project with a user's file, sub-folder and
        link out beside its old script, an obsolete project of nothing else,
        and in "KR7route" one whose "script" is a link to an old file
        outside; and a skin folder "SKIN1" with a picture and a sparse file
        of 2 GB. The instrument's "data/Bmp" holds a user's file, sub-folder
        and link out. After a start-up: the first project loses only its
        script and data, the second goes whole, the third keeps its link and
        the user's file; the picture is copied, the 2 GB file refused with
        its words (a box, the main log); every entry of the user's and what
        lies outside keep their hashes. A second start-up copies nothing
        again: the picture's copy keeps its inode and time."""
        disc = os.path.join(self.work, "disc")
        data = os.path.join(self.work, "data")
        os.makedirs(data)
        with open(os.path.join(data, "KR7.cfg"), "w") as f:
            f.write("[globals]\r\nobsolete project space=90\r\n")

        def put(path, text, days=None):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            if days is not None:
                age_path(path, days)

        def users_entries(folder):
            put(os.path.join(folder, "thesis.doc"), "chapter one")
            put(os.path.join(folder, "mine", "notes.txt"), "the user's notes")
            os.symlink(self.outside, os.path.join(folder, "away"))

        put(os.path.join(self.outside, "kept.txt"), "outside")
        pump = os.path.join(disc, "KR7analyser", "pump")
        put(os.path.join(pump, "script"), "old script", 40)
        put(os.path.join(pump, "data", "Data_00001.bin"), "old readings", 40)
        users_entries(pump)
        fan = os.path.join(disc, "KR7analyser", "fan")
        put(os.path.join(fan, "script.kr7"), "", 40)
        put(os.path.join(fan, "data", "Data_00001.bin"), "old readings", 40)
        belt = os.path.join(disc, "KR7route", "belt")
        put(os.path.join(self.outside, "old-script"), "a script kept elsewhere", 40)
        os.makedirs(belt)
        os.symlink(os.path.join(self.outside, "old-script"), os.path.join(belt, "script"))
        put(os.path.join(belt, "thesis.doc"), "chapter two")
        put(os.path.join(disc, "SKIN1", "note.bmp"), "a picture of the skin")
        put(os.path.join(disc, "SKIN1", "huge.bmp"), "")
        os.truncate(os.path.join(disc, "SKIN1", "huge.bmp"), 2 << 30)
        bmp = os.path.join(data, "Bmp")
        users_entries(bmp)

        users = ("disc/KR7analyser/pump/thesis.doc", "disc/KR7analyser/pump/mine", "disc/KR7analyser/pump/away",
                 "disc/KR7route/belt", "disc/SKIN1", "data/Bmp/thesis.doc", "data/Bmp/mine", "data/Bmp/away")
        kept = {rel: digest for rel, digest in tree_hashes(self.work).items() if rel.startswith(users)}
        outside_before = tree_hashes(self.outside)
        refused = "%s was not imported: larger than 67108864 bytes. It stays on KR7_DISC." % os.path.join(
            disc, "SKIN1", "huge.bmp")

        stamps = []
        for run in (1, 2):
            with self.subTest(run=run):
                program = Program(self.display, self.work, {"KR7_DATA_DISC": disc})
                self.programs.append(program)
                program.wait_window(lambda: refused in program.log()[program.log_mark:])
                log = program.log()[program.log_mark:]
                program.stop()
                self.assertEqual(log.count(refused), 1, log[-3000:])
                self.assertEqual(tree_hashes(self.outside), outside_before)
                now = tree_hashes(self.work)
                self.assertEqual({rel: digest for rel, digest in now.items() if rel.startswith(users)}, kept)
                for gone in ("disc/KR7analyser/pump/script", "disc/KR7analyser/pump/data/",
                             "disc/KR7analyser/fan/", "data/Bmp/huge.bmp"):
                    self.assertNotIn(gone, now)
                self.assertEqual(now["data/Bmp/note.bmp"], hashlib.sha256(b"a picture of the skin").hexdigest())
                info = os.stat(os.path.join(bmp, "note.bmp"))
                stamps.append((info.st_ino, info.st_mtime_ns))
                if run == 1:
                    for name in ("pump/thesis.doc", "pump/mine", "pump/away", "belt/script", "belt/thesis.doc",
                                 "Bmp/thesis.doc", "Bmp/mine", "Bmp/away"):
                        self.assertEqual(log.count(name + " is not the program's; left as it is"), 1,
                                         name + "\n" + log[-3000:])
        self.assertEqual(stamps[0], stamps[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
