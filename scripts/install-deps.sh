#!/usr/bin/env bash
# Installs what building, running and testing natspline needs on Debian 12.
# Usage: install-deps.sh [run|test|all]: run builds and starts the program; test (the default)
# adds the unit and end-to-end tests; all adds the stages CI runs (sanitizers, fuzzers, valgrind,
# static checks, the package and its install in a fresh root, the cross builds for arm64, Windows
# and the other Debian processors).
set -euo pipefail
level="${1:-test}"
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev file dpkg-dev)
if [ "$level" != run ]; then
  packages+=(
    python3 libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libgsl-dev
    xvfb xauth x11-apps xdotool xterm imagemagick tmux hyperfine time
    fonts-dejavu-core fontconfig groff-base weston libdecor-0-plugin-1-cairo
  )
fi
if [ "$level" = all ]; then
  packages+=(
    clang libclang-rt-14-dev valgrind cppcheck clang-tidy
    lintian desktop-file-utils debootstrap
  )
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

# libpng for the Windows build: no Debian package has it for mingw-w64, so Debian's own source
# package (the version of libpng-dev here when the mirror still has it) is fetched from this
# machine's mirror and built as a static library with the mingw-w64 compiler, into
# build-deps/mingw64 (CMake's SPLINE_MINGW_DEPS). Done once: nothing happens when it is there.
if [ "$level" = all ]; then
  repo=$(cd "$(dirname "$0")/.." && pwd)
  prefix="$repo/build-deps/mingw64"
  if [ ! -f "$prefix/lib/libpng16.a" ] || [ ! -f "$prefix/share/libpng-source-version" ]; then
    work="$repo/build-deps/libpng-work"
    rm -rf "$work" "$prefix"
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial" "$work/source"
    # The machine's own mirrors, as source entries in a folder of this script's own.
    for f in /etc/apt/sources.list.d/*.sources; do
      if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/sources/$(basename "$f")"; fi
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -f "$f" ]; then
        sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' "$f" > "$work/sources/$(basename "$f" .list).list"
      fi
    done
    apt_own=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/sources"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
    apt-get "${apt_own[@]}" update
    # The version of the machine's libpng-dev first, then the others the mirror lists, newest first.
    wanted=$(dpkg-query -W -f='${source:Version}\n' libpng-dev | head -1)
    versions=("$wanted")
    while read -r v; do
      [ "$v" = "$wanted" ] || versions+=("$v")
    done < <(apt-cache "${apt_own[@]}" showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -rV)
    built=""
    for v in "${versions[@]}"; do
      if (cd "$work/source" && apt-get "${apt_own[@]}" source "libpng1.6=$v"); then
        built=$v
        break
      fi
      echo "install-deps: libpng1.6 $v cannot be fetched from this machine's mirror" >&2
    done
    [ -n "$built" ] || { echo "install-deps: no source of libpng1.6 found" >&2; exit 1; }
    source_dir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
    # Static only, no programs or tests; zlib from libz-mingw-w64-dev.
    cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/x86_64-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
      -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
      -DCMAKE_INSTALL_PREFIX="$prefix"
    cmake --build "$work/build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"
    cmake --install "$work/build"
    mkdir -p "$prefix/share"
    echo "$built" > "$prefix/share/libpng-source-version"
    rm -rf "$work"
    echo "install-deps: libpng1.6 $built built for mingw-w64 into build-deps/mingw64"
  fi
fi

# The other processors' libraries and headers for the cross builds, unpacked into build-deps/.
if [ "$level" = all ]; then
  bash "$(dirname "$0")/cross-sysroots.sh"
fi
