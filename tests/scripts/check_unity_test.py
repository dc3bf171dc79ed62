#!/usr/bin/env python3
"""scripts/check-unity on small batches of its own: file-local names two
files of one batch share, a later file's use of an earlier file's helper, a
leaking "using namespace" or macro are reported; names that meet nothing, and
the same alias twice, are not. --suggest names files whose removal leaves
clean batches."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "scripts", "check-unity")


def run_on(batches, *options, headers=None):
    """Writes the files of 'batches' ([{name: text}], in batch order), the
    'headers' ({name: text}) and a build folder whose target "lib" compiles
    the files in those batches; runs the check on it and returns (exit
    status, output lines)."""
    with tempfile.TemporaryDirectory() as top:
        for name, text in (headers or {}).items():
            with open(os.path.join(top, name), "w", encoding="utf-8") as f:
                f.write(text)
        build = os.path.join(top, "build")
        unity = os.path.join(build, "CMakeFiles", "lib.dir", "Unity")
        os.makedirs(unity)
        ninja = []
        for k, batch in enumerate(batches):
            includes = []
            for name, text in batch.items():
                with open(os.path.join(top, name), "w", encoding="utf-8") as f:
                    f.write(text)
                includes.append(f'#include "{os.path.join(top, name)}"\n')
            with open(os.path.join(unity, f"unity_{k}_cxx.cxx"), "w", encoding="utf-8") as f:
                f.write("/* generated */\n" + "".join(includes))
            ninja.append(f"build CMakeFiles/lib.dir/Unity/unity_{k}_cxx.cxx.o: CXX_COMPILER\n")
        # A batch an earlier configure left behind is not compiled.
        with open(os.path.join(unity, f"unity_{len(batches)}_cxx.cxx"), "w", encoding="utf-8") as f:
            f.write(f'#include "{os.path.join(top, "gone.cpp")}"\n')
        with open(os.path.join(build, "build.ninja"), "w", encoding="utf-8") as f:
            f.write("".join(ninja))
        done = subprocess.run([sys.executable, SCRIPT, "--build", build, *options, "lib"],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.replace(top + os.sep, "").splitlines()


class ReportedClashes(unittest.TestCase):
    CASES = [
        # (what, earlier file, later file, expected words in the report)
        ("static functions with other parameters",
         "static int clamp(int v) { return v; }\n",
         "static double clamp(double v) { return v; }\nint g() { return (int)clamp(1.5); }\n",
         "b.cpp:1: clamp is defined file-local here and in a.cpp:1"),
        ("members of anonymous namespaces inside a named one",
         "namespace k\n{\nnamespace\n{\nconst int kLimit = 3;\n}\n}\n",
         "namespace k\n{\nnamespace\n{\nconstexpr double kLimit = 0.5;\n}\n}\n",
         "b.cpp:5: kLimit is defined file-local here and in a.cpp:5"),
        ("a helper with a default argument that calls a function",
         "namespace\n{\nvoid ThrowIf(bool f, int c, Where w = Where::current())\n{\n}\n}\n",
         "namespace\n{\nvoid ThrowIf(bool f, int c, Where w = Where::current())\n{\n}\n}\n",
         "b.cpp:3: ThrowIf is defined file-local here and in a.cpp:3"),
        ("an earlier helper a later file calls",
         "namespace\n{\ndouble energy(const double* p, int n) { return p[n]; }\n}\n",
         "#include \"dsp.h\"\ndouble total(const double* p) { return energy(p, 4); }\n",
         "b.cpp:2: uses energy, which a.cpp:3 (earlier in the batch) defines file-local"),
        ("enumerators of an unscoped file-local enum",
         "namespace\n{\nenum Mode { kOff, kOn };\n}\n",
         "int on() { return kOn; }\n",
         "b.cpp:1: uses kOn, which a.cpp:3 (earlier in the batch) defines file-local"),
        ("two aliases of one name for different types",
         "namespace\n{\nusing Guard = std::lock_guard<std::mutex>;\n}\n",
         "namespace\n{\nusing Guard = std::lock_guard<Section>;\n}\n",
         "b.cpp:3: Guard is defined file-local here and in a.cpp:3"),
        ("a file-wide using-directive before another file",
         "#include <x>\nusing namespace detail;\nint f() { return 1; }\n",
         "int g() { return 2; }\n",
         'a.cpp:2: "using namespace detail" reaches the files after it in the batch'),
        ("a macro a later file uses",
         "#define ROW(x) x,\nint a[] = {ROW(1) ROW(2)};\n",
         "int ROW = 3;\n",
         "b.cpp:1: uses macro ROW, which a.cpp:1 (earlier in the batch) defines"),
    ]

    def test_each_meeting_is_reported_with_both_places(self):
        for what, a, b, expected in self.CASES:
            with self.subTest(what):
                status, lines = run_on([{"a.cpp": a, "b.cpp": b}])
                self.assertEqual(status, 1, lines)
                self.assertIn(expected, lines)


    def test_a_helper_named_like_a_function_of_a_header_only_a_neighbour_includes(self):
        # The neighbour brings the header's overload into the batch: a call
        # of either file can now take the other function.
        common = "#pragma once\ninline long entry(long v) { return v; }\n"
        status, lines = run_on([{"a.cpp": '#include "common.h"\nlong a() { return entry(1); }\n',
                                 "b.cpp": "namespace\n{\nint entry(int v) { return v + 1; }\n}\n"}],
                               headers={"common.h": common})
        self.assertEqual(status, 1)
        self.assertIn("b.cpp:3: entry is defined file-local here and named in common.h, which a.cpp includes",
                      lines)
        # A file that includes the header itself meets it anyway.
        status, lines = run_on([{"a.cpp": '#include "common.h"\nlong a() { return entry(1); }\n',
                                 "b.cpp": '#include "common.h"\nint b() { return 2; }\n'}],
                               headers={"common.h": common})
        self.assertEqual((status, lines), (0, []))


class TestProgramBatches(unittest.TestCase):
    def test_batches_naming_files_from_the_top_are_read_from_the_configured_tree(self):
        # A test program's batches (batches/<target>/batch_N.cpp) name their
        # files from the top of the tree the build folder was configured
        # from; a batch an earlier configure left behind is not compiled.
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, "tests", "x"))
            files = {"a_test.cpp": "static int clamp(int v) { return v; }\n",
                     "b_test.cpp": "static double clamp(double v) { return v; }\n",
                     "gone_test.cpp": "static int clamp(int v) { return v; }\n"}
            for name, text in files.items():
                with open(os.path.join(top, "tests", "x", name), "w", encoding="utf-8") as f:
                    f.write(text)
            build = os.path.join(top, "build")
            folder = os.path.join(build, "batches", "test_x")
            os.makedirs(folder)
            batches = [["a_test.cpp", "b_test.cpp"], ["gone_test.cpp", "b_test.cpp"]]
            for k, names in enumerate(batches):
                with open(os.path.join(folder, f"batch_{k}.cpp"), "w", encoding="utf-8") as f:
                    f.write("".join(f'#include "tests/x/{n}"\n' for n in names))
            with open(os.path.join(build, "CMakeCache.txt"), "w", encoding="utf-8") as f:
                f.write(f"CMAKE_HOME_DIRECTORY:INTERNAL={top}\n")
            with open(os.path.join(build, "build.ninja"), "w", encoding="utf-8") as f:
                f.write("build CMakeFiles/test_x.dir/batches/test_x/batch_0.cpp.o: CXX_COMPILER\n")
            done = subprocess.run([sys.executable, SCRIPT, "--build", build, "test_x"], capture_output=True, text=True)
            self.assertEqual((done.returncode, done.stdout.replace(top + os.sep, "").splitlines()),
                             (1, ["tests/x/b_test.cpp:1: clamp is defined file-local here and in tests/x/a_test.cpp:1"]))


class CleanBatches(unittest.TestCase):
    CASES = [
        ("members, qualified definitions and locals of the same names",
         "struct A { int count; static int make(); };\nint A::make() { return 1; }\n"
         "namespace\n{\nint helper_a() { return 2; }\n}\n",
         "struct B { int count; };\nint use(B& b) { int local = b.count; return local; }\n"
         "namespace\n{\nint helper_b() { return 3; }\n}\n"),
        ("the same alias and using-declaration in both files",
         "using k::Item;\nnamespace\n{\nusing Guard = std::lock_guard<std::mutex>;\n}\n",
         "using k::Item;\nnamespace\n{\nusing Guard = std::lock_guard<std::mutex>;\n}\n"),
        ("a macro taken back at the end of its file, a using-directive in a function",
         "#define ROW(x) x,\nint a[] = {ROW(1)};\n#undef ROW\n",
         "void f()\n{\nusing namespace std;\n}\nint ROW = 3;\n"),
        ("file-local names in strings, comments and other batches",
         "// static int clamp(int);\nconst char* text = \"clamp(\";\n",
         "/* clamp */\nint g() { return 0; }\n"),
    ]

    def test_names_that_meet_nothing_pass(self):
        for what, a, b in self.CASES:
            with self.subTest(what):
                status, lines = run_on([{"a.cpp": a, "b.cpp": b}])
                self.assertEqual((status, lines), (0, []))

    def test_files_of_different_batches_do_not_meet(self):
        status, lines = run_on([{"a.cpp": "static int clamp(int v) { return v; }\n"},
                                {"b.cpp": "static double clamp(double v) { return v; }\n"}])
        self.assertEqual((status, lines), (0, []))


class Suggestion(unittest.TestCase):
    def test_the_file_that_meets_the_most_others_is_taken_out(self):
        status, lines = run_on([{
            "a.cpp": "namespace\n{\nint kX = 1;\n}\n",
            "b.cpp": "namespace\n{\nint kX = 2;\nint kY = 3;\n}\n",
            "c.cpp": "namespace\n{\nint kY = 4;\n}\n",
            "d.cpp": "int d() { return 0; }\n",
        }], "--suggest")
        self.assertEqual((status, lines), (0, ["b.cpp"]))


if __name__ == "__main__":
    unittest.main()
