#!/usr/bin/env python3
"""The layers' include rule over the program's sources: platform <- spline <- screens <- task. A file
of a layer includes only its own layer and the layers to its left; tests and benchmarks may include
any layer. Above platform/, no file includes a device's realization (platform/*_memory.h, *_sdl.h,
*_terminal.h, *_system.h, *_headless.h) or one platform's system headers (<termios.h>,
<unistd.h>, <SDL.h>), but the two files that choose the devices: the program's entry and the
in-process run. Prints each include that breaks the rule and fails when there is one.

Usage: include_rule.py SOURCE_ROOT
"""
import re
import sys
from pathlib import Path

LAYERS = ["platform", "spline", "screens", "task"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)
REALIZATION = re.compile(r'^\s*#\s*include\s+"(platform/[a-z_]+_(?:memory|sdl|terminal|system|headless)'
                         r'\.h)"', re.MULTILINE)
SYSTEM = re.compile(r'^\s*#\s*include\s+<(termios\.h|unistd\.h|SDL\.h)>', re.MULTILINE)
CHOOSE_DEVICES = {"task/main.cc", "task/computing_run.cc"}


def main():
    root = Path(sys.argv[1])
    broken = []
    checked = 0
    for rank, layer in enumerate(LAYERS):
        for source in sorted((root / layer).glob("*")):
            if source.suffix not in (".h", ".cc", ".inc") or source.stem.endswith("_test"):
                continue
            checked += 1
            text = source.read_text(encoding="utf-8")
            name = source.relative_to(root).as_posix()
            for folder in INCLUDE.findall(text):
                if folder not in LAYERS[: rank + 1]:
                    broken.append(f"{name} includes {folder}/")
            if rank == 0 or name in CHOOSE_DEVICES:
                continue
            for header in REALIZATION.findall(text):
                broken.append(f"{name} includes the realization {header}")
            for header in SYSTEM.findall(text):
                broken.append(f"{name} includes one platform's <{header}>")
    for line in broken:
        print("FAIL:", line)
    if checked == 0:
        print("FAIL: no sources found under", root)
        return 1
    print(f"{checked} sources, {len(broken)} includes against the rule")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
