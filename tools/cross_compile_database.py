#!/usr/bin/env python3
"""The compile database of the Windows cross build (mingw-w64) as clang's tools can read it: the
response files CMake's Windows rules use for include folders spelled out, and each command
clang's for the target x86_64-w64-mingw32 with the mingw-w64 compiler's own C++ library and C
headers and clang's own builtin headers, no other folder of this machine (no /usr/include); the target's own macros given as
definitions too, for cppcheck, which does not know them.

Usage: cross_compile_database.py BUILD_DIR OUTPUT_DIR    (writes OUTPUT_DIR/compile_commands.json)
"""
import json
import os
import re
import shlex
import subprocess
import sys

TARGET = "x86_64-w64-mingw32"
TARGET_MACROS = ("_WIN32", "_WIN64", "__MINGW32__", "__MINGW64__")


def search_folders(compiler):
    """The folders the mingw-w64 C++ compiler searches for <...> headers, in its order."""
    done = subprocess.run([compiler, "-E", "-x", "c++", "-v", os.devnull], capture_output=True,
                          text=True, check=True)
    lines = done.stderr.splitlines()
    start = lines.index("#include <...> search starts here:") + 1
    end = lines.index("End of search list.")
    return [os.path.normpath(line.strip()) for line in lines[start:end]]


def clang_folders(compiler):
    """The compiler's C++ library and the mingw-w64 C headers, with clang's builtin headers in
    place of gcc's own (intrinsics and the like that clang cannot read)."""
    resource = subprocess.run(["clang", "-print-resource-dir"], capture_output=True, text=True,
                              check=True).stdout.strip()
    folders = []
    for folder in search_folders(compiler):
        if re.search(r"/lib/gcc/[^/]+/[^/]+/include(-fixed)?$", folder):
            if os.path.join(resource, "include") not in folders:
                folders.append(os.path.join(resource, "include"))
        else:
            folders.append(folder)
    return folders


def expanded(arguments, directory):
    """The arguments with every @file replaced by the arguments the file holds."""
    out = []
    for argument in arguments:
        if argument.startswith("@"):
            with open(os.path.join(directory, argument[1:])) as f:
                out.extend(shlex.split(f.read()))
        else:
            out.append(argument)
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    build, output = sys.argv[1], sys.argv[2]
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    cache = {}
    converted = []
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        compiler, rest = arguments[0], expanded(arguments[1:], entry["directory"])
        if compiler not in cache:
            cache[compiler] = clang_folders(compiler)
        driver = "clang" if entry["file"].endswith(".c") else "clang++"
        # The target's own macros, which clang defines itself, spelled out for cppcheck.
        head = [driver, "--target=" + TARGET, "-nostdinc"] + ["-D" + name for name in TARGET_MACROS]
        for folder in cache[compiler]:
            head += ["-isystem", folder]
        converted.append({"directory": entry["directory"], "file": entry["file"],
                          "command": shlex.join(head + rest)})
    os.makedirs(output, exist_ok=True)
    with open(os.path.join(output, "compile_commands.json"), "w") as f:
        json.dump(converted, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
