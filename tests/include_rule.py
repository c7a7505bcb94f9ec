#!/usr/bin/env python3
"""The layers' include rule over the program's sources: platform <- spline <- screens <- task. A file
of a layer includes only its own layer and the layers to its left; tests and benchmarks may include
any layer. Prints each include that breaks the rule and fails when there is one.

Usage: include_rule.py SOURCE_ROOT
"""
import re
import sys
from pathlib import Path

LAYERS = ["platform", "spline", "screens", "task"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def main():
    root = Path(sys.argv[1])
    broken = []
    checked = 0
    for rank, layer in enumerate(LAYERS):
        for source in sorted((root / layer).glob("*")):
            if source.suffix not in (".h", ".cc", ".inc") or source.stem.endswith("_test"):
                continue
            checked += 1
            for folder in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if folder not in LAYERS[: rank + 1]:
                    broken.append(f"{source.relative_to(root)} includes {folder}/")
    for line in broken:
        print("FAIL:", line)
    if checked == 0:
        print("FAIL: no sources found under", root)
        return 1
    print(f"{checked} sources, {len(broken)} includes against the rule")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
