#!/usr/bin/env python3
"""The in-process computing run (compute_from_bytes, through tests/compute_in_process.cc) and the
program's command line `spline input results` on the same input data: the same results bytes, exit
code, standard output and standard error, on a table of inputs that end each way the data can end
a run.

Usage: e2e_in_process.py PROGRAM COMPUTE_IN_PROCESS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import Cases, Workdir, check_equal_bytes, expect, run_piped  # noqa: E402

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "nodes.dat")

# (label, input bytes, exit code of both)
INPUTS = [
    ("the sample", open(SAMPLE, "rb").read(), 0),
    ("no node", b"", 0),
    ("a comma in a number: 106", b"0 0\r\n1,5 1\r\n2 0\r\n", 106),
    ("two equal abscissae: 200", b"0 0\n0 1\n1 0\n", 200),
    ("a number beyond storage: 205", b"0 0\n1 2e40\n", 205),
    ("a spline value beyond storage: 205", b"0 0\n1e-30 1e30\n1 0\n", 205),
    ("two equal nodes, 0/0: 207", b"1 2\r\n1 2\r\n", 207),
    ("a UTF-8 byte-order mark: 106", b"\xef\xbb\xbf0 0\r\n1 1\r\n", 106),
    ("a header line: 106", b"x f(x)\n0 0\n1 1\n", 106),
    ("a comma between the numbers: 106", b"0, 0\n1, 1\n", 106),
    ("a zero pivot: 200", b"0 0\n1 1\n0 0\n", 200),
    ("a slope beyond storage: 205", b"0 0\n1e-20 1e38\n", 205),
    ("102 nodes: 8", b"".join(b"%d 1\r\n" % k for k in range(102)), 8),
    ("102 nodes after empty lines: 8", b"".join(b"%d 1\n" % k for k in range(101)) +
     b"\n\n101 1\n", 8),
    ("the last node without F", b"0 0\n1 1\n2", 0),
    ("an F on the next line", b"0 0\n1\n1\n2 0\n", 0),
]


def outcome(command, data):
    with Workdir(prefix="spline-in-process-") as work:
        work.write("input", data)
        run = run_piped(command, work.path)
        results = work.read("results") if work.exists("results") else None
        return run, results


def compare(data, code, program, in_process):
    ran, results = outcome([program, "input", "results"], data)
    computed, computed_results = outcome([in_process], data)
    expect(ran.returncode == code, f"the program ends with {code} ({ran.describe()})")
    expect(computed.returncode == ran.returncode,
           f"the same exit code (program {ran.returncode}, in process {computed.returncode})")
    expect(results is not None, "the program made the results file")
    check_equal_bytes(computed_results or b"", results or b"", "the results file")
    check_equal_bytes(computed.stdout, ran.stdout, "standard output")
    check_equal_bytes(computed.stderr, ran.stderr, "standard error")
    expect(code == 0 or ran.stderr, "a run that fails says why on standard error")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    program, in_process = (os.path.abspath(path) for path in sys.argv[1:3])
    cases = Cases()
    for label, data, code in INPUTS:
        cases.add(label, lambda data=data, code=code: compare(data, code, program, in_process))
    return cases.run()


if __name__ == "__main__":
    sys.exit(main())
