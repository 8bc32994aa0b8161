#!/usr/bin/env python3
"""Runs the visible-words scanner on small trees made here: what it must report and what it must pass over."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402
import visible_words  # noqa: E402


def scan(files):
    return source_tree.scan_files(visible_words.scan, files)


class VisibleWordsTest(unittest.TestCase):
    def test_each_word_in_a_literal_is_reported_with_its_file_and_line(self):
        cases = [
            ('auto t = QStringLiteral("\u2318\u21e7R");', "\u2318, \u21e7"),
            ('QString("Press \\u21e7\\u21a9 for a new line")', "\u21e7"),
            ('QString::fromUtf8("\\U00002318R")', "\u2318"),
            ('"Stored in your Keychain."', "Keychain"),
            ('"Send it off this Mac?"', "Mac"),
            ('"only from the installed Quenmar.app."', ".app"),
            ('"Show it in the Dock"', "Dock"),
            ('"The Menu-bar icon stays."', "menu bar"),
            ('"The menu bar icon stays."', "menu bar"),
            ('R"(a raw text\nin the Keychain)"', "Keychain"),
            ('u8"in the "\n    "Keychain"', "Keychain"),  # joined across lines, reported at the first
            ('"in the Key" /* split */ "chain"', "Keychain"),
            ("int n = 1'000; auto s = \"in the Dock\";", "Dock"),  # a digit separator opens no character
            ('"did not respond to Cmd+C after "', "Cmd"),
            ('"Press Command-C, or the Command key and C"', "Command key"),
            ('"Hold Option+Shift"', "Option key"),
            ('"Could not access the focused application (AX error " + code + ")."', "AX error"),
            ('"the keyring answered with OSStatus -25300"', "OSStatus"),
            ('"Open System Settings > Privacy & Security > Accessibility"', "System Settings, Privacy & Security"),
            ('"Open System Preferences"', "System Settings"),
        ]
        for source, words in cases:
            with self.subTest(source=source):
                self.assertEqual(scan({"src/a/Text.cpp": "int x;\n" + source + "\n"}),
                                 [("src/a/Text.cpp", 2, words)])

    def test_what_no_person_reads_is_passed_over(self):
        cases = [
            "// the Keychain of the other desktop, \"Dock\"\n",
            "/* \"Keychain\" */\n",
            '#include "platform/Keychain.h"\n',
            "class KeychainStore; bool showDockIcon; int fromDock;\n",
            'QStringLiteral("showDockIconWhileRunning")\n',  # a settings key
            'QStringLiteral("com.quenmar.app.api-auth")\n',  # a keyring service name
            'QStringLiteral("Machine").append("x"); s.append("applications")\n',
            "char q = '\"'; auto s = \"Dockyard, Macintosh, MacBook\";\n",
            'QStringLiteral("Super+Shift+R, Shift+Enter, keyring, tray icon, this computer")\n',
            # words that only look like another desktop's keys
            'QStringLiteral("Install Command Line Tool…"); QStringLiteral("Command timeout (s)")\n',
            'QStringLiteral("an Option of the list, the Command line - and a Privacy gateway")\n',
            'QStringLiteral("AXFocusedUIElement"); QStringLiteral("Cmdline")\n',
        ]
        for source in cases:
            with self.subTest(source=source):
                self.assertEqual(scan({"src/a/Text.cpp": source}), [])

    def test_exempt_places_are_passed_over_and_only_there(self):
        usage = 'const char* usage = "Run it on a Mac";\n'
        self.assertEqual(scan({"src/bridge/Usage.cpp": usage}), [])
        self.assertEqual(scan({"src/bridge2/Usage.cpp": usage}), [("src/bridge2/Usage.cpp", 1, "Mac")])
        role = 'QStringLiteral("menu bar")\n'
        self.assertEqual(scan({"src/platform/linux/AccessibleRoles.cpp": role}), [])
        self.assertEqual(scan({"src/app/Roles.cpp": role}), [("src/app/Roles.cpp", 1, "menu bar")])

    def test_the_sources_are_read_and_other_files_left_alone(self):
        files = {"src/a/A.h": '"Dock"', "src/a/B.cpp.in": '"Dock"', "src/a/notes.md": '"Dock"',
                 "tests/a/T.cpp": '"Dock"'}
        self.assertEqual(sorted(scan(files)), [("src/a/A.h", 1, "Dock"), ("src/a/B.cpp.in", 1, "Dock")])


if __name__ == "__main__":
    unittest.main()
