#!/usr/bin/env python3
"""scripts/check-layers on small trees of its own: an include that points up a
layer, a cycle between folders of one layer, and a file in no layer fail it;
a tree that keeps the order passes."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "scripts", "check-layers")


def run_on(files):
    """Runs the check on a fresh git tree holding 'files' ({path: text})."""
    with tempfile.TemporaryDirectory() as top:
        for path, text in files.items():
            full = os.path.join(top, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", top], check=True)
        done = subprocess.run([sys.executable, SCRIPT, top],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


def inc(*names):
    return "".join(f'#include "{n}"\n' for n in names)


# A tree in order: every include points down or stays in its folder.
GOOD = {
    "core/base/units.h": "",
    "graphs/gui/graph.h": inc("ui/widgets/theme.h", "core/base/units.h"),
    "ui/widgets/theme.h": "",
    "ui/dialogs/graphpropertiesdlg.h": inc("graphs/gui/graph.h"),
    "files/gui/processorsdlg.h": inc("ui/dialogs/graphpropertiesdlg.h"),
    "ui/pages/screen.h": inc("ui/dialogs/graphpropertiesdlg.h", "files/gui/processorsdlg.h"),
    "modules/analyzer/gui/analyzerpage.h": inc("ui/pages/screen.h"),
    "app/gui/maindlg.cpp": inc("modules/analyzer/gui/analyzerpage.h"),
    "engine/measengine.h": inc("device/status/instrumentstatus.h"),
    "device/status/instrumentstatus.h": "",
    "tests/ui/anything_test.cpp": inc("app/gui/maindlg.cpp"),
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        self.assertEqual(run_on(GOOD), (0, ""))

    def test_faults_fail_and_name_the_place(self):
        cases = [
            ("a graph includes a dialog",
             {"graphs/gui/graph.h": inc("ui/widgets/theme.h", "ui/dialogs/graphpropertiesdlg.h")},
             'graphs/gui/graph.h:2: includes "ui/dialogs/graphpropertiesdlg.h" (layer ui/dialogs) '
             "above its own layer graphs/gui"),
            ("a widget includes a page",
             {"ui/widgets/theme.h": inc("ui/pages/screen.h")},
             'ui/widgets/theme.h:1: includes "ui/pages/screen.h" (layer ui/pages)'),
            ("the page base includes a module's page",
             {"ui/pages/screen.h": inc("modules/analyzer/gui/analyzerpage.h")},
             "(layer modules/*/gui) above its own layer ui/pages"),
            ("a headless file includes the window side",
             {"core/base/units.h": inc("ui/widgets/theme.h")},
             "above its own layer core/base"),
            ("two folders of one layer include each other",
             {"device/status/instrumentstatus.h": inc("engine/measengine.h")},
             "cycle: the folders device/status, engine include each other"),
            ("a file in a folder of no row",
             {"ui/loose.cpp": ""},
             "ui/loose.cpp: is in no layer"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, out = run_on({**GOOD, **change})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
