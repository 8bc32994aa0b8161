"""What the scans of the sources share: the source files of a tree, the report of what a scan found, and,
for the scanners' own tests, a small tree made on the spot."""

import argparse
import os
import sys
import tempfile


def read_sources(root, suffixes):
    """Yields (path from `root`, text) of each file under root/src whose name ends in one of `suffixes`."""
    for folder, _, names in sorted(os.walk(os.path.join(root, "src"))):
        for name in sorted(names):
            if name.endswith(suffixes):
                full = os.path.join(folder, name)
                with open(full, encoding="utf-8") as f:
                    yield os.path.relpath(full, root).replace(os.sep, "/"), f.read()


def run(description, scan, summary, quoted=False):
    """The command line of a scan: `scan(root)` gives (path, line, what, text) rows; each is printed, and
    `summary` (with the count) ends a run that found any, which then fails."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="the repository's top folder")
    hits = scan(parser.parse_args().root)
    for path, line, what, text in hits:
        shown = text if len(text) <= 160 else text[:157] + "..."
        print(f"{path}:{line}: {what}: {shown!r}" if quoted else f"{path}:{line}: {what}: {shown}")
    if hits:
        print(summary.format(count=len(hits)), file=sys.stderr)
        return 1
    return 0


def scan_files(scan, files):
    """`scan` run on a tree holding `files` ({path: text}), with the last part of each row left out."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        return [row[:3] for row in scan(root)]
