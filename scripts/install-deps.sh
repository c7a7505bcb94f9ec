#!/usr/bin/env bash
# Installs what building, running and testing natspline needs on Debian 12.
# Usage: install-deps.sh [run|package|test|all]: run builds and starts the program and makes its
# Debian package (scripts/package.sh); package adds what tests/package_test.sh checks it with
# outside the fresh root; test (the default) adds the unit and end-to-end tests; all adds the
# stages CI runs (sanitizers, fuzzers, valgrind, static checks, the package and its install in a
# fresh root, the cross builds for arm64, Windows,
# the other Debian processors and the web page).
set -euo pipefail
level="${1:-test}"
case "$level" in
  run | package | test | all) ;;
  *) echo "usage: install-deps.sh [run|package|test|all]" >&2; exit 2 ;;
esac
# gettext: msgfmt compiles the message catalogues (po/) at build time.
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev file dpkg-dev gettext)
package_checks=(lintian desktop-file-utils debootstrap)
if [ "$level" = package ]; then
  packages+=("${package_checks[@]}")
fi
if [ "$level" = test ] || [ "$level" = all ]; then
  packages+=(
    python3 libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libgsl-dev
    xvfb xauth x11-apps xdotool xterm imagemagick tmux hyperfine time
    fonts-dejavu-core fontconfig groff-base weston libdecor-0-plugin-1-cairo
    locales
  )
fi
if [ "$level" = all ]; then
  packages+=(
    clang libclang-rt-14-dev valgrind cppcheck clang-tidy "${package_checks[@]}"
  )
  # The benchmarks' floors beside the C ones: the scipy scripts (bench/*_scipy.py).
  packages+=(python3-scipy)
fi
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
if [ "$level" = all ]; then
  # The cross build for 64-bit ARM: its compiler, the emulator, the arm64 development packages.
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo_cmd dpkg --add-architecture arm64
  fi
  packages+=(g++-aarch64-linux-gnu qemu-user-static libsdl2-dev:arm64 libpng-dev:arm64
             libgtest-dev:arm64)
  # The cross builds for the other Debian processors (stage cross-linux): the compilers (this
  # machine's own packages, each with its processor's C library and C++ runtime); the libraries
  # and headers of each processor come unpacked into build-deps/ below, nothing installed.
  packages+=(g++-i686-linux-gnu g++-arm-linux-gnueabihf g++-arm-linux-gnueabi g++-mips64el-linux-gnuabi64
             g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu)
  # The cross build for 64-bit Windows: mingw-w64's compilers with std::thread, GoogleTest's
  # sources, wine to run the programs, makensis for the installer (cpack -G NSIS64), zlib for the
  # libpng built below.
  packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 nsis libz-mingw-w64-dev)
  # The web build: emscripten, node for its command, headless chromium driven by selenium.
  packages+=(emscripten nodejs chromium chromium-driver python3-selenium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Another apt at work (an unattended upgrade) holds the lock: wait for it rather than fail.
  apt_options=(-o DPkg::Lock::Timeout=600)
  $sudo_cmd apt-get "${apt_options[@]}" update
  # Simulated first: an install that would remove or downgrade any of this machine's packages
  # (as foreign packages of a version out of step with the machine's can) is refused.
  refused=()
  while read -r action name old new _; do
    if [ "$action" = Remv ]; then refused+=("$name (removed)"); continue; fi
    case "$old" in \[*\]) ;; *) continue ;; esac
    old=${old#[}; old=${old%]}; new=${new#(}
    if dpkg --compare-versions "$new" lt "$old"; then refused+=("$name ($old down to $new)"); fi
  done < <($sudo_cmd apt-get "${apt_options[@]}" -s install --no-install-recommends "${missing[@]}" |
           grep -E '^(Inst|Remv) ')
  if [ ${#refused[@]} -gt 0 ]; then
    echo "install-deps: refused: installing ${missing[*]} would change ${refused[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get "${apt_options[@]}" install -y \
    --no-install-recommends "${missing[@]}"
fi

# libpng for the Windows build, built once from Debian's source package (scripts/mingw-libpng.sh).
if [ "$level" = all ]; then
  bash "$(dirname "$0")/mingw-libpng.sh"
fi

# The other processors' libraries and headers for the cross builds, unpacked into build-deps/.
if [ "$level" = all ]; then
  bash "$(dirname "$0")/cross-sysroots.sh"
fi
