#!/usr/bin/env python3
"""Runs scripts/check-includes with its record on a small tree made here: a file is parsed again whenever
anything its parse reads changes, and a file that does not compile on its own is never taken as whole."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

FILES = {
    "src/a/Widget.h": "#pragma once\n#include <string>\nstruct Widget { std::string name; };\n",
    "src/a/Widget.cpp": '#include "a/Widget.h"\nint widgetSize(const Widget& w) { return int(w.name.size()); }\n',
    "src/a/User.cpp": '#include "a/Widget.h"\nWidget makeWidget() { return Widget{"user"}; }\n',
    "src/a/Lone.cpp": "#include <vector>\nint lone() { return int(std::vector<int>(3).size()); }\n",
}
BATCH = ["src/a/Widget.cpp", "src/a/User.cpp", "src/a/Lone.cpp"]


class CheckIncludesRecordTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.scratch.name)
        self.build = os.path.join(self.root, "build")
        self.record = os.path.join(self.root, "record.txt")
        for path, text in FILES.items():
            self.write(path, text)
        self.configure([])

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def configure(self, defines):
        """A build that compiles the three files in one unity batch, as the real builds do."""
        unity = os.path.join(self.build, "a.dir", "Unity", "unity_0_cxx.cxx")
        os.makedirs(os.path.dirname(unity), exist_ok=True)
        with open(unity, "w", encoding="utf-8") as f:
            f.writelines(f'#include "{os.path.join(self.root, p)}"\n' for p in BATCH)
        command = ["clang++", *defines, f"-I{self.root}/src", "-std=c++20", "-c", unity]
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([{"directory": self.build, "file": unity, "command": " ".join(command)}], f)

    def check(self):
        """(exit status, files parsed, files taken from the record, the output)"""
        done = subprocess.run([sys.executable, SCRIPT, self.build, "--root", self.root, "--record", self.record,
                               "-j", "2"], capture_output=True, text=True)
        found = re.search(r"(\d+) parsed, .*?(\d+) unchanged since the record", done.stdout)
        parsed, unchanged = (int(found.group(1)), int(found.group(2))) if found else (None, None)
        return done.returncode, parsed, unchanged, done.stdout + done.stderr

    def test_only_what_changed_is_parsed_again(self):
        self.assertEqual(self.check()[:3], (0, 3, 0))
        self.assertEqual(self.check()[:3], (0, 0, 3))
        # A header changes: the files that include it, and only those.
        self.write("src/a/Widget.h", FILES["src/a/Widget.h"].replace("name;", "name; int size = 0;"))
        self.assertEqual(self.check()[:3], (0, 2, 1))
        self.assertEqual(self.check()[:3], (0, 0, 3))
        # Other flags: every file.
        self.configure(["-DQUENMAR_SOMETHING=1"])
        self.assertEqual(self.check()[:3], (0, 3, 0))

    def test_a_file_that_does_not_compile_as_written_fails_every_time(self):
        # Each case: what is written over the tree, and how many of its other sources compile on their own as
        # written (the record then keeps them as they were written, so that putting the tree back parses
        # them again). Every one compiles in the batch, or with its includes put in another order.
        label = "#pragma once\nstruct Label { std::string text; };\n"
        cases = [
            ("a file that leans on its batch, where the file before it brought the header in", {
                "src/a/User.cpp": 'Widget makeWidget() { return Widget{"user"}; }\n',
            }, 0),
            ("a header that leans on what its includer includes after it", {
                "src/a/Label.h": label,
                "src/a/User.cpp": '#include "a/Label.h"\n#include <string>\n'
                                  'Label makeLabel() { return Label{std::string("user")}; }\n',
                "src/a/Lone.cpp": '#include <string>\n#include "a/Label.h"\n'
                                  "int lone(const Label& label) { return int(label.text.size()); }\n",
            }, 1),
            ("files that begin with a header that leans on what it includes after it", {
                "src/a/Label.h": label,
                "src/a/Labels.h": '#pragma once\n#include "a/Label.h"\n#include <string>\n#include <vector>\n'
                                  "using Labels = std::vector<Label>;\n",
                "src/a/User.cpp": '#include "a/Labels.h"\nLabels makeLabels() { return Labels(2); }\n',
                "src/a/Widget.cpp": '#include "a/Labels.h"\n#include "a/Widget.h"\n'
                                    "int widgetSize(const Widget& w) { return int(w.name.size()); }\n",
            }, 0),
        ]
        for name, files, whole in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.check()
                for path, text in files.items():
                    self.write(path, text)
                for _ in range(2):
                    status, _, _, output = self.check()
                    self.assertEqual(status, 1, output)
                    self.assertIn("src/a/User.cpp", output)
                # Put back as it was found whole: the record still knows it.
                for path in files:
                    if path in FILES:
                        self.write(path, FILES[path])
                self.assertEqual(self.check()[:3], (0, whole, 3 - whole))

if __name__ == "__main__":
    unittest.main()
