#!/usr/bin/env bash
# libpng for the Windows build: no Debian package has it for mingw-w64, so Debian's own source
# package (the version of libpng-dev here when the mirror still has it) is fetched from this
# machine's mirror and built as a static library with the mingw-w64 compiler, into
# build-deps/mingw64 (CMake's SPLINE_MINGW_DEPS). Done once: nothing happens when it is there.
# Needs what `scripts/install-deps.sh all` installs first (it calls this script): the mingw-w64
# compiler, libz-mingw-w64-dev, libpng-dev. Usage: mingw-libpng.sh
set -euo pipefail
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
    echo "mingw-libpng: libpng1.6 $v cannot be fetched from this machine's mirror" >&2
  done
  [ -n "$built" ] || { echo "mingw-libpng: no source of libpng1.6 found" >&2; exit 1; }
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
  echo "mingw-libpng: libpng1.6 $built built for mingw-w64 into build-deps/mingw64"
fi
