#!/usr/bin/env bash
# Installs what is missing, builds natspline with warnings as errors and runs every test: the unit and
# end-to-end tests always; with CI=true (or --all) also the sanitizer build and its tests, the pipe
# tests under valgrind, the fuzzers, the static checks and the package with its install in a fresh
# root, the cross builds, the web build. Each stage says how long it took. Usage: test.sh [--all]
#   JOBS=N   parallel builds and tests (default: the processors there are)
set -euo pipefail
cd "$(dirname "$0")/.."
all=false
if [ "${CI:-}" = true ] || [ "${1:-}" = --all ]; then all=true; fi
jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"
passed=0
# The program run by this script in the environment the tests mean, whatever terminal started it:
# no display, no multiplexer's or terminal emulator's names, a plain terminal type and locale.
plain() {
  local unset=() name
  for name in DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER XAUTHORITY TMUX TMUX_PANE STY WINDOW \
      COLORTERM KITTY_WINDOW_ID KITTY_PID WINDOWID TERM_PROGRAM VTE_VERSION SPLINE_PLOT_PNG \
      SPLINE_PLOT_IN SPLINE_PLOT_TRACE LANGUAGE $(compgen -e | grep '^LC_' || true); do
    unset+=(-u "$name")
  done
  env "${unset[@]}" TERM=xterm-256color LANG=C.UTF-8 "$@"
}
stage() {
  local name="$1" start
  shift
  start=$(date +%s)
  echo "=== stage $name"
  "$@"
  echo "=== stage $name: $(( $(date +%s) - start )) s"
  passed=$((passed + 1))
}

build_and_test() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_WERROR=ON -DSPLINE_TESTS=ON
  cmake --build build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs"
}

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang); any report
# ends the process with an error code, which fails the test that ran it. Left out: the runs with
# almost no file descriptors (the sanitizers' runtime needs some of its own and waits for them),
# and SIGSEGV, SIGBUS and SIGFPE sent at a prompt (the crash net hands them to the action before
# it, which under the sanitizers is their report and exit 1, not the signal's own end).
sanitizers() {
  CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSPLINE_WERROR=ON -DSPLINE_SANITIZE=ON
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0" \
    SPLINE_E2E_LEAVE_OUT='no file descriptor left|SIGSEGV during|SIGBUS during|SIGFPE during' \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE desktop
  # The tests that open a window load the desktop's libraries (X11 or Wayland, Mesa, fontconfig,
  # libdecor and plugins they load and unload), whose own allocations kept to the end fill the
  # leak report with frames of unloaded modules: for them (label desktop), addresses and undefined
  # behaviour only.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L desktop
}

# The pipe tests with the program under memcheck. Left out: the case that takes away file
# descriptors (valgrind needs some of its own) and the literals beyond the double range (valgrind
# computes the 80-bit format in double precision).
valgrind_pipe() {
  SPLINE_UNDER_VALGRIND="$PWD/build/natspline" \
    SPLINE_E2E_LEAVE_OUT='no file descriptor left|1e4998' \
    python3 tests/e2e_pipe.py tests/under_valgrind.sh
}

# The build for 64-bit ARM, its unit tests and the results tests run through qemu; its results
# files and plot picture compared with those of this machine's build. Left out under the
# emulator: the tests labelled native-only (CMakeLists.txt says why each cannot run under
# qemu-user).
cross_arm64() {
  cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_WERROR=ON -DSPLINE_TESTS=ON
  cmake --build build-arm64 -j "$jobs"
  ctest --test-dir build-arm64 --output-on-failure -j "$jobs" --timeout 300 -LE native-only
  local work
  work=$(mktemp -d)
  for machine in build build-arm64; do
    runner=""
    [ "$machine" = build-arm64 ] && runner="qemu-aarch64-static -L /usr/aarch64-linux-gnu"
    plain $runner "$machine/natspline" --png "$work/$machine.png" sample/nodes.dat "$work/$machine.txt"
  done
  cmp "$work/build.txt" "$work/build-arm64.txt"
  cmp "$work/build.png" "$work/build-arm64.png"
  echo "arm64: the sample's results file and plot picture equal this machine's"
  rm -rf "$work"
}

# The builds for the other Debian processors (cmake/<triplet>.cmake over the libraries and headers
# that scripts/cross-sysroots.sh unpacks into build-deps/), each with its unit tests and results
# tests under qemu-user (left out as for arm64, for the same reasons), then each program against
# this machine's build byte for byte (tests/cross_compare.py: the inputs of tests/fixtures' results
# files and 500 seeded random tables, with their PNG and SVG pictures, a quarter with --eval).
# riscv64, no Debian 12 architecture, is built over Debian 13's packages and runs on its C library.
cross_linux() {
  local spec triplet arch targets=()
  for spec in i686-linux-gnu:i386 arm-linux-gnueabihf:armhf arm-linux-gnueabi:armel \
              mips64el-linux-gnuabi64:mips64el powerpc64le-linux-gnu:ppc64el s390x-linux-gnu:s390x \
              riscv64-linux-gnu:riscv64; do
    triplet=${spec%%:*}
    arch=${spec##*:}
    cmake -S . -B "build-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_WERROR=ON -DSPLINE_TESTS=ON >/dev/null
    cmake --build "build-$arch" -j "$jobs" >/dev/null
    if ! ctest --test-dir "build-$arch" --output-on-failure -j "$jobs" --timeout 300 \
        -E 'SdlWindow|SdlEarlyStart|PngPicture.LibpngsOwnFailedWrite|PictureFile|ACrashGivesTheTerminalBack' \
        > "build-$arch/ctest.log" 2>&1; then
      cat "build-$arch/ctest.log"
      return 1
    fi
    echo "$arch: $(grep -E 'tests passed' "build-$arch/ctest.log") ($(grep -c '(Skipped)' "build-$arch/ctest.log") skipped)"
    targets+=("$arch=$(cat "build-$arch/emulator.txt") build-$arch/natspline")
  done
  python3 tests/cross_compare.py --tables 500 --jobs "$jobs" build/natspline "${targets[@]}"
}

# The whole suite with the software extended format on this machine, where the processor's own is
# the oracle.
soft_extended() {
  cmake -S . -B build-soft -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_WERROR=ON -DSPLINE_TESTS=ON \
    -DSPLINE_SOFT_EXTENDED=ON
  cmake --build build-soft -j "$jobs"
  ctest --test-dir build-soft --output-on-failure -j "$jobs"
  # Millions of operand pairs against the processor's own format, once.
  SPLINE_SOFT_EXTENDED_PAIRS=3000000 build-soft/spline_tests --gtest_filter='SoftExtendedMany.*'
}

# The benchmarks built, so that they keep compiling with the program, and every floor of
# bench/goals.sh run once (no figure is judged: the figures are in docs/performance.md).
benchmarks() {
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSPLINE_WERROR=ON -DSPLINE_TESTS=OFF \
    -DSPLINE_BENCHMARKS=ON
  cmake --build build-bench -j "$jobs"
  # Every floor the goals are measured against runs and does its job (no figure is judged).
  bash bench/goals.sh build-bench --smoke
}

# The Windows program cross-built with mingw-w64 and run under wine, in a wine prefix of the
# build's own: the unit tests, the pipe tests, the command-line table, the in-process comparison,
# the dialogue on wine's console in a tmux pane, the ends on a console shared with the test on a
# pseudo-terminal and the plot's window on Xvfb (compared with this machine's build, built by the
# tests stage; in a second prefix of its own), then the sample's results file and PNG
# picture against this machine's byte for byte; then the zip and the installer made with cpack, installed, run and
# uninstalled (tests/windows_package_test.py, a prefix of its own). One wine server of the prefix
# is kept for the whole stage (a program started without one waits nine tenths of a second for its
# own), wine's services started on /dev/null so that they hold no test's pipes; it is ended with
# the stage.
cross_windows() (
  export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all
  mkdir -p build-win
  # The stage's own prefixes' servers ended first (a run stopped half-way leaves its persistent
  # one, which `wineserver -w` below would wait for) and at every end, failed or not.
  end_wine() {
    wineserver -k 2>/dev/null || true
    WINEPREFIX="$PWD/build-win/wineprefix-window" wineserver -k 2>/dev/null || true
  }
  end_wine
  trap end_wine EXIT
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w  # the prefix's first server gone: `wineserver -p` starts none beside another
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLINE_WERROR=ON -DSPLINE_TESTS=ON
  cmake --build build-win -j "$jobs"
  ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 300
  local work
  work=$(mktemp -d)
  plain build/natspline --png "$work/linux.png" sample/nodes.dat "$work/linux.txt"
  plain wine build-win/natspline.exe --png "$work/windows.png" sample/nodes.dat "$work/windows.txt"
  cmp "$work/linux.txt" "$work/windows.txt"
  echo "windows: the sample's results file equals this machine's"
  cmp "$work/linux.png" "$work/windows.png"
  echo "windows: the sample's PNG picture equals this machine's"
  rm -rf "$work"
  python3 tests/windows_package_test.py build-win build/natspline
)

# The web build (emscripten, docs/web.md): the node command through the command-line table; the
# page in headless chromium (Debian's python3, which has python3-selenium) against this
# machine's program from the tests stage.
web() {
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSPLINE_WERROR=ON
  cmake --build build-web -j "$jobs"
  env -u DISPLAY -u WAYLAND_DISPLAY SPLINE_EMULATOR=node \
    python3 tests/e2e_command_line.py build-web/natspline-node.js
  env -u DISPLAY -u WAYLAND_DISPLAY SPLINE_EMULATOR=node \
    python3 tests/e2e_language.py build-web/natspline-node.js
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/python3 tests/e2e_web_page.py build-web/site build/natspline
}

bash scripts/install-deps.sh "$([ "$all" = true ] && echo all || echo test)"
stage tests build_and_test
if [ "$all" = true ]; then
  stage benchmarks benchmarks
  stage sanitizers sanitizers
  stage valgrind valgrind_pipe
  stage fuzzers bash fuzz/run.sh 60
  stage static-checks bash scripts/static-checks.sh
  stage package bash tests/package_test.sh
  stage soft-extended soft_extended
  stage cross-arm64 cross_arm64
  stage cross-linux cross_linux
  stage cross-windows cross_windows
  stage web web
fi
echo "stages: $passed passed, 0 failed"
