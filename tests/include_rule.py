#!/usr/bin/env python3
"""The include rule over the program's sources.

Layers: platform <- spline <- screens <- task. A file of a layer includes only its own layer and
the layers to its left. Inside platform/, each system's realizations live in a folder of its own
(platform/posix/, platform/windows/, platform/web/); outside a system's folder no file includes
that system's headers (<unistd.h>, <windows.h>, <SDL.h>, X11's, Wayland's, <emscripten.h>, ...)
nor a header of that folder; a system's folder includes no other system's. A system's
entry (task/devices_SYSTEM.cc) includes only its own system's. Above platform/, no
file includes a realization's header (a system's folder, platform/*_memory.h, *_headless.h,
system_text_files.h), but the files that choose the devices: the program's entry and the
in-process run (task/devices_*.cc, task/computing_run.cc). Tests and benchmarks may include any layer.

Prints each include that breaks the rule and fails when there is one.

Usage: include_rule.py SOURCE_ROOT
       include_rule.py --plant SOURCE_ROOT   (each kind of break planted in a copy: the rule must
                                              find every one)
"""
import re
import shutil
import sys
import tempfile
from pathlib import Path

LAYERS = ["platform", "spline", "screens", "task"]
SYSTEMS = ["posix", "windows", "web"]
# Each system's own headers: only its folder (and the files that choose the devices) include them.
SYSTEM_HEADERS = {
    "posix": re.compile(r"^(unistd|termios|dlfcn|poll|pthread|spawn|pwd|grp)\.h$"
                        r"|^sys/|^SDL[^/]*\.h$|^X11/|^wayland-|^xkbcommon/"),
    "windows": re.compile(r"^(windows|winbase|wincon|winuser|wingdi|shellapi|shlobj|io|conio|"
                          r"direct|process|processenv|fileapi|handleapi|synchapi|consoleapi\w*)\.h$",
                          re.IGNORECASE),
    "web": re.compile(r"^emscripten(\.h$|/)"),
}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
REALIZATION = re.compile(r"^platform/(?:(?:posix|windows|web)/.*|[a-z_]+_(?:memory|headless)\.h"
                         r"|system_text_files\.h)$")
CHOOSE_DEVICES = {"task/main.cc", "task/devices.h", "task/computing_run.cc"} | {f"task/devices_{s}.cc" for s in SYSTEMS}


def product_sources(root):
    for layer in LAYERS:
        for source in sorted((root / layer).rglob("*")):
            if source.suffix in (".h", ".cc", ".inc") and not source.stem.endswith("_test"):
                yield layer, source


def system_of(name):
    """The system whose folder holds the file (platform/posix/x.cc: posix), or None."""
    parts = name.split("/")
    if len(parts) == 2 and parts[0] == "task" and parts[1].startswith("devices_"):
        return parts[1][len("devices_"):-len(".cc")] if parts[1].endswith(".cc") else None
    if len(parts) > 2 and parts[0] == "platform" and parts[1] in SYSTEMS:
        return parts[1]
    return None


def check(root):
    broken = []
    checked = 0
    for layer, source in product_sources(root):
        checked += 1
        rank = LAYERS.index(layer)
        text = source.read_text(encoding="utf-8")
        name = source.relative_to(root).as_posix()
        own = system_of(name)
        chooser = name in CHOOSE_DEVICES
        for header in QUOTED.findall(text):
            folder = header.split("/")[0]
            if folder in LAYERS and folder not in LAYERS[: rank + 1]:
                broken.append(f"{name} includes {folder}/")
            other = system_of(header)
            if other is not None and other != own:
                broken.append(f"{name} includes {other}'s realization {header}")
            elif rank > 0 and not chooser and REALIZATION.match(header):
                broken.append(f"{name} includes the realization {header}")
        for header in ANGLED.findall(text):
            for system, pattern in SYSTEM_HEADERS.items():
                if pattern.search(header) and system != own:
                    broken.append(f"{name} includes {system}'s <{header}>")
    return checked, broken


def plant(root):
    """Each kind of break planted in a copy of the sources: every one must be found."""
    plants = [
        ("platform/raster.cc", "#include <windows.h>", "windows's <windows.h>"),
        ("platform/raster.cc", "#include <unistd.h>", "posix's <unistd.h>"),
        ("platform/raster.cc", '#include "platform/windows/console_windows.h"',
         "windows's realization"),
        ("platform/posix/console_terminal.cc", '#include "platform/windows/text_file_windows.h"',
         "windows's realization"),
        ("platform/windows/console_windows.cc", "#include <termios.h>", "posix's <termios.h>"),
        ("platform/windows/console_windows.cc", "#include <SDL.h>", "posix's <SDL.h>"),
        ("screens/plot.cc", '#include "platform/graphics_memory.h"', "the realization"),
        ("task/loading.cc", '#include "platform/system_text_files.h"', "the realization"),
        ("task/loading.cc", "#include <emscripten.h>", "web's <emscripten.h>"),
        ("spline/spline.cc", '#include "screens/plot.h"', "includes screens/"),
        ("task/devices_posix.cc", '#include "platform/windows/console_windows.h"',
         "windows's realization"),
        ("task/devices_windows.cc", "#include <unistd.h>", "posix's <unistd.h>"),
        ("task/main.cc", "#include <unistd.h>", "posix's <unistd.h>"),
    ]
    missed = 0
    for file, line, expected in plants:
        with tempfile.TemporaryDirectory() as work:
            copy = Path(work)
            for layer in LAYERS:
                shutil.copytree(root / layer, copy / layer)
            target = copy / file
            target.write_text(line + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
            _, broken = check(copy)
            found = [b for b in broken if b.startswith(file) and expected in b]
            print(("found" if found else "MISSED") + f": {line} in {file}")
            if not found or len(broken) != 1:
                missed += 1
                for b in broken:
                    print("   ", b)
    return 1 if missed else 0


def main():
    if sys.argv[1] == "--plant":
        return plant(Path(sys.argv[2]))
    root = Path(sys.argv[1])
    checked, broken = check(root)
    for line in broken:
        print("FAIL:", line)
    if checked == 0:
        print("FAIL: no sources found under", root)
        return 1
    print(f"{checked} sources, {len(broken)} includes against the rule")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
