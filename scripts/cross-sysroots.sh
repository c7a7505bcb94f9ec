#!/usr/bin/env bash
# The folders of other processors' libraries and headers that the cross builds for Linux link
# against (cmake/cross-linux.cmake): Debian 12's packages of each architecture, downloaded with an
# apt of this script's own (its own lists, no architecture added to dpkg, nothing installed) and
# unpacked with dpkg-deb into build-deps/sysroot-ARCH. Called by `install-deps.sh all`; done once
# per architecture: nothing happens when its folder is there (its versions.txt is written last, so
# a folder left half-made is made again; remove a folder to have it made anew).
#   headers and link libraries: libsdl2-dev, libpng-dev, zlib1g-dev, libgtest-dev of the version
#     this machine has (as the arm64 build installs them), else the one the mirror lists;
#   run-time libraries: libSDL2's and libpng's dependencies, as the mirror lists them (the unit
#     tests link both; the program opens them when it draws), but the C and C++ runtimes, which
#     come with the cross compilers.
# riscv64 is no Debian 12 architecture: its folder holds ppc64el's headers (another 64-bit
# little-endian processor of Debian 12's; the program needs SDL2's and libpng's headers only) and,
# for the pictures, Debian 13's riscv64 libpng and zlib (which need nothing of the C library
# newer than 2.27); no SDL2, and nothing to link the unit tests with.
# Each folder's versions.txt lists every package unpacked into it, name, architecture and version.
# Usage: cross-sysroots.sh [ARCH...]   (default: i386 armhf armel mips64el ppc64el s390x riscv64)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(i386 armhf armel mips64el ppc64el s390x riscv64)
headers=(libsdl2-dev libpng-dev zlib1g-dev libgtest-dev)
runtime_roots=(libsdl2-2.0-0 libpng16-16)
# Provided by the cross compilers' own packages (libc6-ARCH-cross, libstdc++6-ARCH-cross).
with_the_compiler='^(libc6|libgcc-s1|libstdc\+\+6|libcrypt1|gcc-12-base)$'

multiarch_of() {
  case "$1" in
    i386) echo i386-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    armel) echo arm-linux-gnueabi ;;
    mips64el) echo mips64el-linux-gnuabi64 ;;
    ppc64el) echo powerpc64le-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    riscv64) echo riscv64-linux-gnu ;;
    *) echo "cross-sysroots: unknown architecture $1" >&2; exit 2 ;;
  esac
}

# The wanted version of a header package: this machine's, when the mirror has it for arch.
wanted_version() {
  local name="$1" listed="$2" here
  here=$(dpkg-query -W -f='${Version}\n' "$name" 2>/dev/null | head -1 || true)
  if [ -n "$here" ] && grep -qxF "$name $here" "$listed"; then echo "$here"; return; fi
  sed -n "s/^$name //p" "$listed" | sort -rV | head -1
}

# Debian 13's riscv64 libraries: these versions (as tried here), else the newest the mirror lists.
wanted_version_13() {
  local name="$1" listed="$2" pinned
  case "$name" in
    libpng16-16t64) pinned=1.6.48-1+deb13u6 ;;
    zlib1g) pinned=1:1.3.dfsg+really1.3.1-1+deb13u1 ;;
  esac
  if grep -qxF "$name $pinned" "$listed"; then echo "$pinned"; return; fi
  sed -n "s/^$name //p" "$listed" | sort -rV | head -1
}

sysroot() {
  local arch="$1" multiarch dir work
  multiarch=$(multiarch_of "$arch")
  dir="$repo/build-deps/sysroot-$arch"
  work="$repo/build-deps/apt-$arch"
  [ -f "$dir/versions.txt" ] && return
  if [ "$arch" = riscv64 ]; then
    sysroot ppc64el
    rm -rf "$dir"
    mkdir -p "$dir/usr/include/$multiarch"
    cp -a "$repo/build-deps/sysroot-ppc64el/usr/include/." "$dir/usr/include/"
    cp -a "$repo/build-deps/sysroot-ppc64el/usr/include/powerpc64le-linux-gnu/." "$dir/usr/include/$multiarch/"
    rm -rf "$dir/usr/include/powerpc64le-linux-gnu"
    mkdir -p "$dir/usr/lib/$multiarch/pkgconfig" "$dir/usr/share"
    # The .pc files for the headers (their libraries are not there: only the program is built).
    for pc in sdl2 libpng16 libpng zlib; do
      src="$repo/build-deps/sysroot-ppc64el/usr/lib/powerpc64le-linux-gnu/pkgconfig/$pc.pc"
      [ -f "$src" ] && sed "s/powerpc64le-linux-gnu/$multiarch/g" "$src" > "$dir/usr/lib/$multiarch/pkgconfig/$pc.pc"
    done
    # Debian 13 (trixie) from the machine's own mirrors, security suites left out.
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Suites:[^\n]*/, "Suites: trixie"); print }' \
        "$f" > "$work/sources/$(basename "$f")"
    done
    : > "$work/status"
    local apt_13=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources"
                  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
                  -o Dir::State::status="$work/status" -o APT::Architecture=riscv64
                  -o APT::Architectures=riscv64 -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    apt-get "${apt_13[@]}" -q update >/dev/null
    apt-cache "${apt_13[@]}" dumpavail | awk '/^Package: /{p=$2} /^Version: /{print p, $2}' | sort -u > "$work/listed.txt"
    local run_13=()
    for name in libpng16-16t64 zlib1g; do
      version=$(wanted_version_13 "$name" "$work/listed.txt")
      [ -n "$version" ] || { echo "cross-sysroots: no $name for riscv64 on the mirror" >&2; exit 1; }
      run_13+=("$name=$version")
    done
    (cd "$work/debs" && apt-get "${apt_13[@]}" -q download "${run_13[@]}" >/dev/null)
    for deb in "$work/debs"/*.deb; do dpkg-deb -x "$deb" "$dir"; done
    { cat "$repo/build-deps/sysroot-ppc64el/versions.txt"
      printf '%s\n' "${run_13[@]}" | sed 's/=/ riscv64 (Debian 13) /'; } > "$dir/versions.txt"
    rm -rf "$work"
    echo "cross-sysroots: riscv64: ppc64el's headers and Debian 13's libpng and zlib into build-deps/sysroot-riscv64"
    return
  fi
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  : > "$work/status"
  local apt_own=(-o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
                 -o Dir::State::status="$work/status" -o APT::Architecture="$arch"
                 -o APT::Architectures="$arch" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${apt_own[@]}" -q update >/dev/null
  # Every package name and version the lists hold for this architecture.
  local listed="$work/listed.txt"
  apt-cache "${apt_own[@]}" dumpavail | awk '/^Package: /{p=$2} /^Version: /{print p, $2}' | sort -u > "$listed"
  # The run-time closure of the roots, without what comes with the compiler.
  local names=()
  while read -r name; do
    [[ "$name" =~ $with_the_compiler ]] && continue
    names+=("$name")
  done < <(apt-cache "${apt_own[@]}" depends --recurse --no-recommends --no-suggests --no-conflicts \
             --no-breaks --no-replaces --no-enhances "${runtime_roots[@]}" | grep -v '^ ' | grep -v '^<' |
           sed 's/:.*//' | sort -u)
  local wanted=()
  for name in "${headers[@]}"; do
    version=$(wanted_version "$name" "$listed")
    [ -n "$version" ] || { echo "cross-sysroots: no $name for $arch on the mirror" >&2; exit 1; }
    wanted+=("$name=$version")
  done
  for name in "${names[@]}"; do
    version=$(sed -n "s/^$(printf '%s' "$name" | sed 's/[+.]/\\&/g') //p" "$listed" | sort -rV | head -1)
    [ -n "$version" ] && wanted+=("$name=$version")
  done
  local versions
  versions=$(printf '%s\n' "${wanted[@]}" | sed "s/=/ $arch /" | sort)
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$work/debs" && apt-get "${apt_own[@]}" -q download "${wanted[@]}" >/dev/null)
  for deb in "$work/debs"/*.deb; do dpkg-deb -x "$deb" "$dir"; done
  # Absolute links of the libraries (lib.so -> /lib/...) made relative to the folder.
  find "$dir" -type l | while read -r link; do
    target=$(readlink "$link")
    case "$target" in /*) ln -sfn "$dir$target" "$link" ;; esac
  done
  echo "$versions" > "$dir/versions.txt"
  rm -rf "$work"
  echo "cross-sysroots: $arch: $(wc -l < "$dir/versions.txt") packages into build-deps/sysroot-$arch"
}

for arch in "${arches[@]}"; do sysroot "$arch"; done
