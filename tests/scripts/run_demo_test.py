#!/usr/bin/env python3
"""scripts/run twice without a display, in a work folder of its own: the
first run makes the demo record and project and measures the record into
the project; the second keeps both and measures again, so what the first
measured is still there. --fresh-demo makes the project anew."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(TOP, "scripts", "run")
BUILD = os.environ.get("KR7_BUILD_DIR", os.path.join(TOP, "build"))


def sanitizer_of_build():
    """The sanitizer the build folder's programs carry ("address", "thread"),
    or "" for an ordinary build."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            found = re.search(r"^KR7_SANITIZE:\w+=(\w*)$", cache.read(), re.M)
    except OSError:
        return ""
    return found.group(1) if found else ""


# Each run measures the whole 60 s demo record; under TSan one record run of
# it took 330 s beside other work (3 minutes of processor time), against a
# few seconds in an ordinary build.
RUN_SECONDS = 600 * {"": 1, "thread": 4}.get(sanitizer_of_build(), 2)


def run_demo(work, *args):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KR7_DATA_DISC"):
        env.pop(name, None)
    env["KR7_WORKDIR"] = work
    env["KR7_BUILD_DIR"] = BUILD
    env["KR7_RUNTIME_DIR"] = os.path.join(work, "run")
    return subprocess.run([SCRIPT, *args], env=env, capture_output=True, text=True, timeout=RUN_SECONDS)


def project_files(work):
    """Every file of the demo project with its content."""
    root = os.path.join(work, "data", "KR7analyser", "RecordRunDemo")
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


class RunDemoTwice(unittest.TestCase):
    def setUp(self):
        # A "KR7.ini" above the program's folder would choose another work
        # folder than the test's.
        if os.path.exists(os.path.join(os.path.dirname(BUILD), "KR7.ini")):
            self.skipTest("a KR7.ini beside the build folder chooses the work folder")
        for program in ("kr7", "kr7_demo", "kr7_plans"):
            if not os.access(os.path.join(BUILD, program), os.X_OK):
                self.skipTest(program + " is not built in " + BUILD)
        self.work = tempfile.mkdtemp(prefix="kr7-run-demo-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_the_second_run_keeps_what_the_first_measured(self):
        first = run_demo(self.work)
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertIn("making the demo record", first.stderr)
        self.assertIn("making the demo project", first.stderr)
        measured = project_files(self.work)
        self.assertTrue(measured)

        second = run_demo(self.work)
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertNotIn("making the demo record", second.stderr)
        self.assertNotIn("making the demo project", second.stderr)
        again = project_files(self.work)
        # The records are appended to the data files: every data file of
        # the first run is still there, holding what it held, with the second
        # run's record behind it.
        data = {name: bytes_ for name, bytes_ in measured.items() if name.startswith("data" + os.sep)}
        self.assertTrue(data)
        for name, bytes_ in data.items():
            self.assertIn(name, again)
            self.assertTrue(again[name].startswith(bytes_), name)
            self.assertGreater(len(again[name]), len(bytes_), name)
        self.assertIn("15 of 15 measurements hold a record", second.stdout)

        fresh = run_demo(self.work, "--fresh-demo")
        self.assertEqual(fresh.returncode, 0, fresh.stdout + fresh.stderr)
        self.assertIn("making the demo project", fresh.stderr)
        self.assertIn("making the demo record", fresh.stderr)


if __name__ == "__main__":
    unittest.main()
