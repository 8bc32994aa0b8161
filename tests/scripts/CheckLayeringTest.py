#!/usr/bin/env python3
"""Runs scripts/check-layering on small trees made here: a clean one, and one fault at a time."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layering")

AREAS = """# the areas
set(QUENMAR_APP_AREAS
  config
  engine
  engine/views
  shell
)
"""

CLEAN = {
    "src/common/Result.h": "#include <optional>\n",
    "src/platform/Clock.h": '#include "common/Result.h"\n#include <QObject>\n',
    "src/selection/Service.h": '#include "platform/Clock.h"\n',
    "src/bridge/Program.cpp": '#include "bridge/Program.h"\n#include "selection/Service.h"\n',
    "src/bridge/Program.h": "",
    "src/app/config/Store.h": '#include "selection/Service.h"\n#include "Local.h"\n#include <QAction>\n',
    "src/app/engine/Runner.h": '#include "app/config/Store.h"\n#include "app/engine/Runner.h"\n#include <QColor>\n',
    "src/app/engine/views/Panel.h": '#include "app/engine/Runner.h"\n#include <QWidget>\n#include <QtWidgets/QLabel>\n',
    "src/app/shell/Delegate.h": '#include "app/engine/Runner.h"\n',
    "src/app/shell/views/Window.h": '#include "app/engine/views/Panel.h"\n#include <QWidget>\n',
    "src/app/shell/program/main.cpp": '#include "app/shell/views/Window.h"\n#include <QApplication>\n',
}


class CheckLayeringTest(unittest.TestCase):
    def run_check(self, changes):
        with tempfile.TemporaryDirectory() as root:
            files = dict(CLEAN, **changes)
            files["src/app/CMakeLists.txt"] = AREAS
            # A stand-in Qt: widgets, and a class that the widgets folder forwards from Gui.
            for folder, names in {"QtWidgets": ["QWidget", "QLabel", "QApplication", "QAction"],
                                  "QtGui": ["QAction", "QColor"], "QtCore": ["QObject"]}.items():
                os.makedirs(os.path.join(root, "qt", folder))
                for name in names:
                    open(os.path.join(root, "qt", folder, name), "w").close()
            for path, text in files.items():
                if text is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--qt-widgets-dir",
                                   os.path.join(root, "qt", "QtWidgets")], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_a_tree_that_keeps_the_layering_passes(self):
        self.assertEqual(self.run_check({}), (0, ""))

    def test_each_fault_is_reported_with_its_file_and_line(self):
        cases = [
            ("an include up the chain",
             {"src/app/config/Store.h": '#include <QObject>\n#include "app/engine/Runner.h"\n'},
             'src/app/config/Store.h:2: includes "app/engine/Runner.h", which is above src/app/config'),
            ("a library below the application including an area",
             {"src/platform/Clock.h": '#include "app/config/Store.h"\n'},
             'src/platform/Clock.h:1: includes "app/config/Store.h", which is above src/platform'),
            ("an area including the program",
             {"src/app/shell/Delegate.h": '#include "app/shell/program/main.cpp"\n'},
             "which is above src/app/shell in the chain"),
            ("a widget header outside views",
             {"src/app/engine/Runner.h": '#include <QWidget>\n'},
             "src/app/engine/Runner.h:1: includes the QtWidgets header <QWidget> outside a views folder"),
            ("a widget header by module path",
             {"src/app/shell/Delegate.h": '#  include <QtWidgets/QLabel>\n'},
             "includes the QtWidgets header <QtWidgets/QLabel> outside a views folder"),
            ("a views header outside views",
             {"src/app/shell/Delegate.h": '#include "app/engine/views/Panel.h"\n'},
             'includes "app/engine/views/Panel.h" of a views folder outside a views folder'),
            ("the bridge's header outside the bridge",
             {"src/selection/Service.h": '#include "bridge/Program.h"\n'},
             'includes "bridge/Program.h" of the bridge program'),
            ("a folder missing from the area list",
             {"src/app/rendering/Text.h": ""},
             "src/app/rendering/Text.h: in no folder of the chain"),
        ]
        for name, changes, message in cases:
            with self.subTest(name):
                status, output = self.run_check(changes)
                self.assertEqual(status, 1, output)
                self.assertIn(message, output)
                self.assertEqual(len(output.splitlines()), 1, output)


if __name__ == "__main__":
    unittest.main()
