#!/usr/bin/env python3
"""The map of behaviours to files in docs/architecture.md held against the tree: every product
source (platform/, spline/, screens/, task/, tests left out) is named in the map, and every file
the map names is there. `NAME.*` names a header and its source. Prints what is missing on either
side and fails when anything is.

Usage: architecture_map.py SOURCE_ROOT
"""
import re
import sys
from pathlib import Path

LAYERS = ("platform", "spline", "screens", "task")
HEADING = "## Where each behaviour lives"


def main():
    root = Path(sys.argv[1])
    text = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
    if HEADING not in text:
        print("FAIL: docs/architecture.md has no section", repr(HEADING))
        return 1
    section = text.split(HEADING, 1)[1].split("\n## ", 1)[0]
    named = set(re.findall(r"`((?:%s)/[A-Za-z0-9_./*]+)`" % "|".join(LAYERS), section))
    sources = {p.relative_to(root).as_posix() for layer in LAYERS for p in (root / layer).rglob("*")
               if p.suffix in (".h", ".cc", ".inc") and not p.stem.endswith("_test")}
    covered, missing_files = set(), []
    for name in sorted(named):
        if name.endswith(".*"):
            matches = {s for s in sources if s.rsplit(".", 1)[0] == name[:-2]}
        else:
            matches = {name} & sources
        if not matches:
            missing_files.append(name)
        covered |= matches
    unnamed = sorted(sources - covered)
    for name in missing_files:
        print("FAIL: the map names", name, "which is no product file")
    for name in unnamed:
        print("FAIL: the map does not name", name)
    print(f"{len(sources)} product files, {len(named)} names in the map")
    return 1 if missing_files or unnamed else 0


if __name__ == "__main__":
    sys.exit(main())
