#!/usr/bin/env python3
"""The command-line run executes only code at the front of the program's text.

The program's link puts the objects a command-line run uses at the front of its text
(cmake/run_code_first.ld, up to the symbol __spline_run_code_end), so that a run maps few windows
of the program's pages and its resident set stays small. That list is kept by hand: a file renamed or
moved, or new code on the run's path, would silently put code the run executes behind the rest,
costing memory but no result. This test runs `PROGRAM NODES results.txt` under callgrind, takes
every function of the program's own that the run executed, and fails for each that lies behind
that front (the linker's own .init, .plt and .fini aside), naming the function, so that its
object can be added to the list or the function marked cold.

Usage: run_code_first.py PROGRAM NODES
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import Workdir, environment  # noqa: E402

ALLOWED_OUTSIDE = (".init", ".plt", ".plt.got", ".plt.sec", ".fini")
NAME_LINE = re.compile(r"^(ob|cob|fn|cfn|fl|fi|fe|cfi|cfl)=\((\d+)\)(?: (.*))?$")


def sections(program):
    """The program's sections: name -> (start, end)."""
    out = subprocess.run(["readelf", "-SW", program], capture_output=True, text=True,
                         check=True).stdout
    found = {}
    for match in re.finditer(r"\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", out):
        start = int(match.group(2), 16)
        found[match.group(1)] = (start, start + int(match.group(3), 16))
    return found


def executed_functions(callgrind_out, program):
    """The mangled names of the program's own functions that the run executed."""
    names, current, executed = {}, None, set()
    for line in callgrind_out.read_text(errors="replace").splitlines():
        match = NAME_LINE.match(line)
        if not match:
            continue
        kind, number, name = match.groups()
        key = ("o" if kind in ("ob", "cob") else "f" if kind in ("fn", "cfn") else "l") + number
        if name is not None:
            names[key] = name
        if kind == "ob":
            current = names.get(key)
        elif kind == "fn" and current is not None and os.path.realpath(current) == program:
            executed.add(re.sub(r"'\d+$", "", names[key]))  # callgrind's mark of a cycle
    return executed


def addresses(program):
    """Each defined function's name -> its addresses (local functions may share a name)."""
    out = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True,
                         check=True).stdout
    found = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWiIaA":
            found.setdefault(fields[2], []).append(int(fields[0], 16))
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.realpath(sys.argv[1])
    for tool in ("valgrind", "readelf", "nm"):
        if shutil.which(tool) is None:
            print("FAIL %s is not installed (scripts/install-deps.sh installs it)" % tool)
            return 1
    layout = sections(program)
    where = addresses(program)
    if ".text" not in layout or "__spline_run_code_end" not in where:
        print("FAIL the program has no __spline_run_code_end: was it linked with the script of "
              "cmake/run_code_first.cmake?")
        return 1
    front = (layout[".text"][0], where["__spline_run_code_end"][0])
    with Workdir(prefix="spline-front-", nodes=sys.argv[2]) as work:
        out = Path(work.path) / "callgrind.out"
        done = subprocess.run(["valgrind", "--tool=callgrind", "--compress-strings=yes",
                               "--demangle=no", "--callgrind-out-file=%s" % out, program,
                               "nodes.dat", "results.txt"],
                              cwd=work.path, env=environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=100)
        if done.returncode != 0 or not (Path(work.path) / "results.txt").exists():
            print("FAIL the run under callgrind ended with %d: %s"
                  % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
            return 1
        executed = executed_functions(out, program)
    inside = [front] + [layout[name] for name in ALLOWED_OUTSIDE if name in layout]
    behind, unknown = [], []
    for name in sorted(executed):
        if name.startswith("0x"):
            continue  # a PLT stub, which callgrind knows only by its address
        if name not in where:
            unknown.append(name)
        elif not any(start <= a < end for a in where[name] for start, end in inside):
            behind.append(name)
    print("%d functions of the program executed; the front of the text holds %d bytes of %d"
          % (len(executed), front[1] - front[0], layout[".text"][1] - layout[".text"][0]))
    if len(executed) < 50:
        print("FAIL only %d functions found: callgrind's output was not read as meant"
              % len(executed))
        return 1
    if behind:
        shown = subprocess.run(["c++filt"], input="\n".join(behind), capture_output=True,
                               text=True).stdout.splitlines() if shutil.which("c++filt") else behind
        print("FAIL executed by the command-line run but behind the front of the text (add its "
              "object to cmake/run_code_first.ld, or mark the function cold):")
        for name in shown:
            print("  " + name)
        return 1
    if unknown:
        print("note: not in the symbol table (inlined elsewhere or the C library's): "
              + ", ".join(unknown[:10]))
    print("ok   every function the command-line run executed lies at the front of the text")
    return 0


if __name__ == "__main__":
    sys.exit(main())
