#!/usr/bin/env bash
# Static checks of the product sources and the tests of every system: clang-tidy with .clang-tidy,
# then cppcheck with tools/cppcheck-suppressions.txt and tools/cppcheck.cfg, both through the
# compile databases of this machine's build, BUILD_DIR (default build-static), and of the Windows
# cross build, BUILD_DIR-windows (read for clang by tools/cross_compile_database.py); both
# configured each time. Installs nothing. Exits 1 on any finding, 2 when a tool is missing or a
# configuration fails; prints the time each step took. What is checked and why:
# docs/static-checks.md.
#
# Usage: scripts/static-checks.sh [BUILD_DIR]     JOBS=N: parallel runs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-static}
jobs=${JOBS:-$(nproc)}
clang_tidy=${CLANG_TIDY:-clang-tidy}
cppcheck=${CPPCHECK:-cppcheck}

for tool in "$clang_tidy" "$cppcheck" cmake python3 clang x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" > /dev/null; then
    echo "static-checks: '$tool' is not installed (scripts/install-deps.sh all installs it)" >&2
    exit 2
  fi
done
echo "static-checks: $("$clang_tidy" --version | grep -m1 -o 'LLVM version [0-9.]*'), $("$cppcheck" --version), $jobs jobs"

# Configured every time (a few seconds with a cache), so that each database names every source.
# configure BUILD_FOLDER CMAKE_ARGUMENTS...
configure() {
  local folder=$1 start=$SECONDS
  shift
  mkdir -p "$folder"
  if ! cmake -S . -B "$folder" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" > "$folder/static-checks-configure.log" 2>&1; then
    cat "$folder/static-checks-configure.log" >&2
    exit 2
  fi
  echo "static-checks: $folder configured in $((SECONDS - start)) s"
}
configure "$build"
configure "$build-windows" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# The catalogues built into the Windows program are a generated source: made (msgfmt) before it is read.
if ! cmake --build "$build-windows" --target spline_embedded_catalogues > "$build-windows/static-checks-catalogues.log" 2>&1; then
  cat "$build-windows/static-checks-catalogues.log" >&2
  exit 2
fi
# The Windows commands as clang's: its target, the mingw-w64 headers, response files spelled out.
python3 tools/cross_compile_database.py "$build-windows" "$build-windows/clang" || exit 2
database=$(cd "$build" && pwd)/compile_commands.json
windows_database=$(cd "$build-windows/clang" && pwd)/compile_commands.json

# The translation units of the product and its tests, as each compile database has them: "DATABASE
# SOURCE" lines, a source of both builds once for each.
mapfile -t units < <(python3 - "$root" "$database" "$windows_database" << 'PYTHON'
import json, os, sys
root = sys.argv[1]
folders = ("platform", "spline", "screens", "task", "tests")
for database in sys.argv[2:]:
    seen = set()
    for entry in json.load(open(database)):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(path, root)
        if relative.split(os.sep)[0] in folders and relative not in seen:
            seen.add(relative)
            print(database, relative)
PYTHON
)
sources=()
windows_sources=()
for unit in "${units[@]}"; do
  if [ "${unit%% *}" = "$database" ]; then sources+=("${unit#* }"); else windows_sources+=("${unit#* }"); fi
done
if [ ${#sources[@]} -eq 0 ] || [ ${#windows_sources[@]} -eq 0 ]; then
  echo "static-checks: no source of the project in $database or $windows_database" >&2
  exit 2
fi

output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
status=0

# clang-tidy: one run per translation unit of each build, JOBS at a time, each into a file of its own.
start=$SECONDS
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -d '\n' -I{} sh -c \
    'db=${1% *}; src=${1##* }; name=$(echo "$db-$src" | tr / _); "$2" -p "$db" --quiet "$src" > "$3/$name.tidy" 2>&1 || echo "$src ($db)" >> "$3/failed"' \
    _ {} "$clang_tidy" "$output"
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
  echo " from $(wc -l < "$output/failed") of ${#units[@]} translation units"
  status=1
else
  echo "static-checks: clang-tidy: no finding in ${#units[@]} translation units (${#sources[@]} of this machine's build, ${#windows_sources[@]} of the Windows build)"
fi
echo "static-checks: clang-tidy took $((SECONDS - start)) s"

# cppcheck: the same translation units, with the project's suppressions and library notes; the
# Windows build's as a 64-bit Windows program (cppcheck's windows library is not used: its macros,
# INFINITE among them, are defined in every file, also those that never include <windows.h>).
# cppcheck_build NAME DATABASE FOLDER LIBRARY_OR_PLATFORM_OPTIONS... -- SOURCES...
cppcheck_build() {
  local name=$1 db=$2 folder=$3 options=() filters=() source
  shift 3
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  # cppcheck names a unit by its absolute path or, in a database whose commands include the
  # source tree's root by -I after -isystem folders (the Windows one), by its relative one.
  for source in "$@"; do filters+=("--file-filter=$root/$source" "--file-filter=$source"); done
  mkdir -p "$folder/cppcheck"
  if "$cppcheck" --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
      --suppressions-list=tools/cppcheck-suppressions.txt \
      --library=googletest --library=tools/cppcheck.cfg "${options[@]}" \
      --project="$db" "${filters[@]}" --cppcheck-build-dir="$folder/cppcheck" -j "$jobs" \
      --quiet --template='{file}:{line}:{column}: {severity}: {message} [{id}]' 2> "$output/cppcheck-$name"; then
    cat "$output/cppcheck-$name"
    echo "static-checks: cppcheck: no finding in the $# translation units of $name"
  else
    cat "$output/cppcheck-$name"
    echo "static-checks: cppcheck: $(grep -c -E '^\S.*: (error|warning|style|performance|portability): ' "$output/cppcheck-$name") finding(s) in $name"
    status=1
  fi
}
start=$SECONDS
cppcheck_build "this machine's build" "$database" "$build" --library=posix -- "${sources[@]}"
cppcheck_build "the Windows build" "$windows_database" "$build-windows" --platform=win64 -- "${windows_sources[@]}"
echo "static-checks: cppcheck took $((SECONDS - start)) s"
exit $status
