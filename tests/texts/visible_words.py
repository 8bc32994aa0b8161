#!/usr/bin/env python3
"""Finds words of another desktop in the texts Quenmar shows a person.

Reads the string literals of the sources (comments and #include lines are not texts; adjacent literals are
joined, as the compiler joins them) and reports each one that holds a word from WORDS. Literals that no person
reads (identifiers the stored data relies on, file names inside installer images, names the desktop reports)
are listed in EXEMPT with the reason; keep that list short.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402

# What a person on Linux should never be told: the other system's key symbols, key names, error codes and
# names for its parts.
WORDS = [
    ("\u2318", re.compile("\u2318")),  # Command key
    ("\u21e7", re.compile("\u21e7")),  # Shift key
    ("\u2325", re.compile("\u2325")),  # Option key
    ("\u2303", re.compile("\u2303")),  # Control key
    ("Keychain", re.compile(r"Keychain")),
    ("Mac", re.compile(r"\bMac(OS)?\b")),
    (".app", re.compile(r"\.app\b")),
    ("Dock", re.compile(r"\bDock\b")),
    ("menu bar", re.compile(r"\bmenu[ -]bar\b", re.IGNORECASE)),
    ("Cmd", re.compile(r"\bCmd\b")),
    ("Command key", re.compile(r"\bCommand(\+|-(?=\w)| key\b)")),
    ("Option key", re.compile(r"\bOption(\+|-(?=\w)| key\b)")),
    ("AX error", re.compile(r"\bAX ?error\b", re.IGNORECASE)),
    ("OSStatus", re.compile(r"\bOSStatus\b")),
    ("System Settings", re.compile(r"\bSystem (Settings|Preferences)\b")),
    ("Privacy & Security", re.compile(r"\bPrivacy & Security\b")),
]

# Folders whose output is read by scripts, not people.
EXEMPT_FOLDERS = {
    "src/bridge": "the bridge's usage text and replies are read by scripts, which rely on them as they are",
}

# A whole literal that is a reverse-DNS name (keyring services, queue labels, application identifiers): the
# stored secrets and the system find things by these names, and nobody reads them.
IDENTIFIER = re.compile(r"^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+){2,}$")

# (file, a piece of the literal, reason)
EXEMPT = [
    ("src/app/shell/InstallerImage.h", "Quenmar.app",
     "the name of the application folder inside a release image, which the installer looks for"),
    ("src/app/shell/InstallerRelaunch.cpp", "/Quenmar.app/Contents/Info.plist",
     "the relaunch script reads the release image's own file layout"),
    ("src/app/shell/InstallerRelaunch.cpp", "/Contents/MacOS/",
     "a folder inside the release image, checked as a path"),
    ("src/platform/linux/AccessibleRoles.cpp", "menu bar",
     "the role name the accessibility bus reports for a menu bar, matched, never shown"),
]

SOURCE_SUFFIXES = (".cpp", ".h", ".cpp.in", ".h.in")

LITERAL_PREFIX = re.compile(r'(u8|u|U|L)?R?"$')
NUMBER_BEFORE = re.compile(r"(?<![\w'])[0-9][\w']*$")


def literals(text):
    """Yields (line, joined text) for each run of adjacent string literals in C++ source."""
    i = 0
    n = len(text)
    line = 1
    run = None  # [first line, pieces]
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if c in " \t\r":
            i += 1
            continue
        if c == "/" and text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if at_line_start and c == "#":
            # A directive: an #include names a file; other directives may hold texts (#define), so only
            # the include is skipped.
            end = i
            while True:
                end = text.find("\n", end)
                if end < 0 or text[end - 1] != "\\":
                    break
                end += 1
            end = n if end < 0 else end
            if re.match(r"#\s*include\b", text[i:end]):
                line += text.count("\n", i, end)
                i = end
                continue
        at_line_start = False
        if c == "'" and NUMBER_BEFORE.search(text, max(0, i - 40), i):
            i += 1  # a digit separator, as in 1'000
            continue
        if c == "'":
            # A character literal; skipped so that '"' does not open a string.
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == '"':
            prefix = LITERAL_PREFIX.search(text, max(0, i - 3), i + 1)
            raw = prefix is not None and "R" in prefix.group(0)
            start_line = line
            if raw:
                open_paren = text.index("(", i)
                delimiter = text[i + 1:open_paren]
                close = text.index(")" + delimiter + '"', open_paren)
                piece = text[open_paren + 1:close]
                i = close + len(delimiter) + 2
            else:
                j = i + 1
                chars = []
                while j < n and text[j] != '"':
                    if text[j] == "\\" and j + 1 < n:
                        chars.append(unescape(text[j:j + 10]))
                        j += escape_length(text, j)
                    else:
                        chars.append(text[j])
                        j += 1
                piece = "".join(chars)
                i = j + 1
            line += piece.count("\n") if raw else 0
            if run is None:
                run = [start_line, []]
            run[1].append(piece)
            continue
        if run is not None:
            yield run[0], "".join(run[1])
            run = None
        i += 1
    if run is not None:
        yield run[0], "".join(run[1])


def escape_length(text, j):
    kind = text[j + 1]
    if kind == "u":
        return 6
    if kind == "U":
        return 10
    if kind == "x":
        k = j + 2
        while k < len(text) and text[k] in "0123456789abcdefABCDEF":
            k += 1
        return k - j
    return 2


def unescape(escape):
    kind = escape[1]
    if kind == "u":
        return chr(int(escape[2:6], 16))
    if kind == "U":
        return chr(int(escape[2:10], 16))
    return {"n": "\n", "t": "\t"}.get(kind, kind)


def exemption(path, literal):
    for folder, reason in EXEMPT_FOLDERS.items():
        if path.startswith(folder + "/"):
            return reason
    if IDENTIFIER.match(literal):
        return "identifier"
    for exempt_path, piece, reason in EXEMPT:
        if path == exempt_path and piece in literal:
            return reason
    return None


def scan(root):
    """Returns [(path, line, word, literal)] for every visible text that holds a word of WORDS."""
    hits = []
    for path, text in source_tree.read_sources(root, SOURCE_SUFFIXES):
        for line, literal in literals(text):
            found = [word for word, pattern in WORDS if pattern.search(literal)]
            if found and exemption(path, literal) is None:
                hits.append((path, line, ", ".join(found), literal))
    return hits


def main():
    return source_tree.run(__doc__, scan, "{count} texts a person reads use another desktop's words; use "
                           "Super+Shift+R, Shift+Enter, keyring, this computer, tray icon.", quoted=True)


if __name__ == "__main__":
    sys.exit(main())
