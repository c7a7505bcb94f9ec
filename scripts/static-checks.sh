#!/usr/bin/env bash
# Static checks of the product sources and the tests: clang-tidy with .clang-tidy, then cppcheck
# with tools/cppcheck-suppressions.txt and tools/cppcheck.cfg, both through the compile database
# of BUILD_DIR (default build-static, configured each time). Installs nothing. Exits 1 on any
# finding, 2 when a tool is missing or the configuration fails; prints the time each step took.
# What is checked and why: docs/static-checks.md.
#
# Usage: scripts/static-checks.sh [BUILD_DIR]     JOBS=N: parallel runs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-static}
jobs=${JOBS:-$(nproc)}
clang_tidy=${CLANG_TIDY:-clang-tidy}
cppcheck=${CPPCHECK:-cppcheck}

for tool in "$clang_tidy" "$cppcheck" cmake python3; do
  if ! command -v "$tool" > /dev/null; then
    echo "static-checks: '$tool' is not installed (Debian 12: apt-get install clang-tidy cppcheck)" >&2
    exit 2
  fi
done
echo "static-checks: $("$clang_tidy" --version | grep -m1 -o 'LLVM version [0-9.]*'), $("$cppcheck" --version), $jobs jobs"

# Configured every time (a few seconds with a cache), so that the database names every source.
start=$SECONDS
mkdir -p "$build"
if ! cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > "$build/static-checks-configure.log" 2>&1; then
  cat "$build/static-checks-configure.log" >&2
  exit 2
fi
echo "static-checks: $build configured in $((SECONDS - start)) s"
database=$(cd "$build" && pwd)/compile_commands.json

# The translation units of the product and its tests, as the compile database has them.
mapfile -t sources < <(python3 - "$database" "$root" << 'PYTHON'
import json, os, sys
database, root = sys.argv[1], sys.argv[2]
folders = ("platform", "spline", "screens", "task", "tests")
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] in folders and relative not in seen:
        seen.add(relative)
        print(relative)
PYTHON
)
if [ ${#sources[@]} -eq 0 ]; then
  echo "static-checks: no source of the project in $database" >&2
  exit 2
fi

output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
status=0

# clang-tidy: one run per translation unit, JOBS at a time, each into a file of its own.
start=$SECONDS
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -I{} sh -c \
    'name=$(echo "$1" | tr / _); "$2" -p "$3" --quiet "$1" > "$4/$name.tidy" 2>&1 || echo "$1" >> "$4/failed"' \
    _ {} "$clang_tidy" "$database" "$output"
if [ -f "$output/failed" ]; then
  # A header's finding comes from every unit that includes it: each finding is shown once.
  python3 - "$output" << 'PYTHON'
import glob, re, sys
start = re.compile(r"^\S.*:\d+:\d+: (warning|error): ")
noise = re.compile(r"^\d+ warnings?( and \d+ errors?)? generated\.$")
seen, shown, other = set(), [], []
for name in sorted(glob.glob(sys.argv[1] + "/*.tidy")):
    block = None
    for line in open(name, errors="replace"):
        if noise.match(line):
            continue
        if start.match(line):
            block = None if line in seen else [line]
            seen.add(line)
            if block is not None:
                shown.append(block)
        elif block is not None:
            block.append(line)
        else:
            other.append(line)  # a unit that failed before any finding (no database entry, ...)
sys.stdout.write("".join(other) + "".join("".join(block) for block in shown))
print(f"static-checks: clang-tidy: {len(shown)} finding(s)", end="")
PYTHON
  echo " from $(wc -l < "$output/failed") of ${#sources[@]} translation units"
  status=1
else
  echo "static-checks: clang-tidy: no finding in ${#sources[@]} translation units"
fi
echo "static-checks: clang-tidy took $((SECONDS - start)) s"

# cppcheck: the same translation units, with the project's suppressions and library notes.
start=$SECONDS
mkdir -p "$build/cppcheck"
filters=()
for source in "${sources[@]}"; do filters+=("--file-filter=$root/$source"); done
if "$cppcheck" --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --suppressions-list=tools/cppcheck-suppressions.txt \
    --library=googletest --library=posix --library=tools/cppcheck.cfg \
    --project="$database" "${filters[@]}" --cppcheck-build-dir="$build/cppcheck" -j "$jobs" \
    --quiet --template='{file}:{line}:{column}: {severity}: {message} [{id}]' 2> "$output/cppcheck"; then
  cat "$output/cppcheck"
  echo "static-checks: cppcheck: no finding in ${#sources[@]} translation units"
else
  cat "$output/cppcheck"
  echo "static-checks: cppcheck: $(grep -c -E '^\S.*: (error|warning|style|performance|portability): ' "$output/cppcheck") finding(s)"
  status=1
fi
echo "static-checks: cppcheck took $((SECONDS - start)) s"
exit $status
