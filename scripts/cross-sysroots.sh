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
# riscv64 is no Debian 12 architecture: its folder holds Debian 13's packages (trixie, from the
# same mirrors), with Debian 13's C library and C++ runtime, which its libraries need: its
# programs run on them (cmake/riscv64-linux-gnu.cmake), built by Debian 12's cross compiler.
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
  awk -v name="$name" '$1 == name { print $2 }' "$listed" | sort -rV | head -1
}

sysroot() {
  local arch="$1" multiarch dir work
  multiarch=$(multiarch_of "$arch")
  dir="$repo/build-deps/sysroot-$arch"
  work="$repo/build-deps/apt-$arch"
  [ -f "$dir/versions.txt" ] && return
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs" "$work/sources"
  : > "$work/status"
  local apt_own=(-o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
                 -o Dir::State::status="$work/status" -o APT::Architecture="$arch"
                 -o APT::Architectures="$arch" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  local roots=("${runtime_roots[@]}") skip=$with_the_compiler
  if [ "$arch" = riscv64 ]; then
    # Debian 13 (trixie) from the machine's own mirrors, security suites left out; its C library
    # and C++ runtime too, which its libraries need (newer than the cross compiler's).
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Suites:[^\n]*/, "Suites: trixie"); print }' \
        "$f" > "$work/sources/$(basename "$f")"
    done
    apt_own+=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources")
    roots=(libsdl2-2.0-0 libpng16-16t64 libc6 libstdc++6 libgcc-s1)
    skip='^$'
  fi
  apt-get "${apt_own[@]}" -q update >/dev/null
  # Every package name and version the lists hold for this architecture.
  local listed="$work/listed.txt"
  apt-cache "${apt_own[@]}" dumpavail | awk '/^Package: /{p=$2} /^Version: /{print p, $2}' | sort -u > "$listed"
  # The run-time closure of the roots, without what comes with the compiler.
  local names=()
  while read -r name; do
    [[ "$name" =~ $skip ]] && continue
    names+=("$name")
  done < <(apt-cache "${apt_own[@]}" depends --recurse --no-recommends --no-suggests --no-conflicts \
             --no-breaks --no-replaces --no-enhances "${roots[@]}" | grep -v '^ ' | grep -v '^<' |
           sed 's/:.*//' | sort -u)
  local wanted=()
  local wanted_headers=("${headers[@]}")
  # riscv64's GoogleTest is built from this machine's sources (Debian 13's needs a newer C++ runtime
  # to link than the cross compiler's).
  [ "$arch" = riscv64 ] && wanted_headers=(libsdl2-dev libpng-dev zlib1g-dev)
  for name in "${wanted_headers[@]}"; do
    version=$(wanted_version "$name" "$listed")
    [ -n "$version" ] || { echo "cross-sysroots: no $name for $arch on the mirror" >&2; exit 1; }
    wanted+=("$name=$version")
  done
  for name in "${names[@]}"; do
    version=$(awk -v name="$name" '$1 == name { print $2 }' "$listed" | sort -rV | head -1)
    [ -n "$version" ] && wanted+=("$name=$version")
  done
  local versions
  versions=$(printf '%s\n' "${wanted[@]}" | sed "s/=/ $arch /" | sort)
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$work/debs" && apt-get "${apt_own[@]}" -q download "${wanted[@]}" >/dev/null)
  for deb in "$work/debs"/*.deb; do dpkg-deb -x "$deb" "$dir"; done
  # Debian 13 keeps everything under /usr (its base-files links /lib there).
  [ -e "$dir/lib" ] || ln -s usr/lib "$dir/lib"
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
