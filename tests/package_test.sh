#!/usr/bin/env bash
# The Debian package, end to end: builds it (scripts/package.sh), runs lintian (no errors) and
# desktop-file-validate, then installs it with apt in a fresh Debian 12 root and runs the
# installed program there: --version, the manual page, the desktop entry and its launcher, a
# report checked byte for byte, the shared libraries, and the purge.
#
# Needs root (chroot and bind mounts), the network (apt in the root) and a pristine minbase root:
# SPLINE_FRESH_BASE (default /tmp/fresh-base.tar), made with debootstrap when it is missing.
# Without them it prints "skipped: ..." and exits with 0.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

say() { printf 'package_test: %s\n' "$*"; }
skip() { say "skipped: $*"; exit 0; }
fail() { say "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root (a chroot with bind mounts); run it as root, as CI does"

version=$(sed -n 's/^project(spline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
deb="build-package/spline_${version}_${arch}.deb"
base_tar=${SPLINE_FRESH_BASE:-/tmp/fresh-base.tar}
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || skip "no $sources to give the fresh root its Debian mirror"
mirror=$(sed -n 's/^URIs: //p' "$sources" | head -1)

# --- Tools of the checks outside the root --------------------------------------------------------
tools=(lintian desktop-file-utils)
[ -f "$base_tar" ] || tools+=(debootstrap)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  { apt-get update -q -o DPkg::Lock::Timeout=600 -o APT::Update::Error-Mode=any &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 \
      --no-install-recommends "${missing[@]}"; } >/dev/null 2>&1 ||
    skip "cannot install ${missing[*]} with apt (no network?)"
fi

# --- The fresh root --------------------------------------------------------------------------
fresh=$(mktemp -d /tmp/spline-package-root.XXXXXX)
mounts=(proc sys dev dev/pts)
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$fresh/${mounts[i]}"; then umount -l "$fresh/${mounts[i]}" || true; fi
  done
  # Never delete through a mount that is still there.
  if grep -q " $fresh/" /proc/mounts; then
    say "left $fresh in place: something is still mounted in it"
  else
    rm -rf --one-file-system "$fresh"
  fi
}
trap cleanup EXIT

if [ -f "$base_tar" ]; then
  tar -xf "$base_tar" -C "$fresh"
else
  say "no $base_tar: making a minbase root with debootstrap"
  debootstrap --variant=minbase --include=git,sudo,ca-certificates bookworm "$fresh" "$mirror" \
    >"$fresh.log" 2>&1 || { rm -f "$fresh.log"; skip "debootstrap failed (no network?)"; }
  rm -f "$fresh.log"
  cp "$sources" "$fresh/etc/apt/sources.list.d/" && rm -f "$fresh/etc/apt/sources.list"
  # Kept pristine for the next run.
  tar -cf "$base_tar.tmp" -C "$fresh" . && mv "$base_tar.tmp" "$base_tar"
fi
cp /etc/resolv.conf "$fresh/etc/resolv.conf" 2>/dev/null || true
# No services are started by packages installed in the root.
printf '#!/bin/sh\nexit 101\n' >"$fresh/usr/sbin/policy-rc.d" && chmod 755 "$fresh/usr/sbin/policy-rc.d"
for m in "${mounts[@]}"; do
  mount --bind "/$m" "$fresh/$m" || skip "cannot bind-mount /$m into the root"
done
in_root() {
  chroot "$fresh" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
# Error-Mode any: a mirror that cannot be reached fails the update instead of a warning.
in_root apt-get update -q -o APT::Update::Error-Mode=any >/dev/null 2>&1 ||
  skip "apt-get update fails in the fresh root (no network?)"

# --- The package and the checks outside the root ---------------------------------------------
say "building the package (scripts/package.sh)"
rm -f build-package/spline_*.deb
mkdir -p build-package
bash scripts/package.sh >build-package/package.log 2>&1 ||
  { tail -40 build-package/package.log; fail "scripts/package.sh (build-package/package.log)"; }
[ -f "$deb" ] || fail "no $deb"
say "built $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Version Architecture Section Priority Maintainer Depends Recommends

say "lintian $deb"
lintian_out=$(lintian -I "$deb" 2>&1) || true
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
say "ok: lintian reports no errors"

unpacked=$fresh/tmp/unpacked
mkdir -p "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
for entry in packaging/spline.desktop "$unpacked/usr/share/applications/spline.desktop"; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
say "ok: desktop-file-validate (packaging/spline.desktop and the packaged entry)"
# The copyright file carries the LICENSE text.
diff <(sed -n '5,$p' LICENSE) \
  <(awk '/^License: MIT$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' \
    "$unpacked/usr/share/doc/spline/copyright" | sed 's/^ //; s/^\.$//') ||
  fail "the license text of packaging/copyright differs from LICENSE"
say "ok: packaging/copyright carries the LICENSE text"
rm -rf "$unpacked"

# --- Installed in the fresh root -------------------------------------------------------------
cp "$deb" "$fresh/tmp/"
cp tests/fixtures/arc.txt "$fresh/tmp/arc.expected"
say "installing man-db and desktop-file-utils in the fresh root"
in_root apt-get install -y -q man-db desktop-file-utils >/dev/null 2>&1 || fail "apt-get install man-db"
say "apt-get install -y ./$(basename "$deb") in the fresh root"
apt_status=0
apt_out=$(in_root sh -c "cd /tmp && apt-get install -y ./$(basename "$deb")" 2>&1) || apt_status=$?
if [ $apt_status -ne 0 ]; then printf '%s\n' "$apt_out"; fail "apt-get install ./$(basename "$deb")"; fi
grep -E '^[0-9]+ upgraded|^Setting up spline' <<<"$apt_out"

checks_status=0
in_root bash -s "$version" <<'CHECKS' || checks_status=$?
set -uo pipefail
version=$1
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    printf 'package_test: ok: %s\n' "$what"
  else
    printf 'package_test: FAILED: %s\n' "$what"
    failures=$((failures + 1))
  fi
}
unset DISPLAY WAYLAND_DISPLAY
expected=/tmp/arc.expected

check "spline --version prints 'spline $version'" test "$(spline --version)" = "spline $version"
check "man -w spline finds /usr/share/man/man1/spline.1.gz" \
  test "$(man -w spline)" = /usr/share/man/man1/spline.1.gz
man_renders() { man -P cat spline 2>/dev/null | grep -q 'natural cubic spline'; }
check "man spline shows the page" man_renders
check "desktop-file-validate /usr/share/applications/spline.desktop" \
  desktop-file-validate /usr/share/applications/spline.desktop
launcher=$(sed -n 's/^Exec=//p' /usr/share/applications/spline.desktop)
launcher_packaged() { test -x "$launcher" && dpkg -S "$launcher" >/dev/null; }
check "the entry's command $launcher is an executable of the package" launcher_packaged
check "the entry's icon is installed" test -f /usr/share/icons/hicolor/scalable/apps/spline.svg

mkdir -p /tmp/run && cd /tmp/run && printf '0 0\n1 1\n2 0\n' >nodes.dat
report_file() { spline nodes.dat results.txt && cmp results.txt "$expected"; }
check "spline nodes.dat results.txt writes the expected report" report_file
report_utf8() { spline --utf8 - <nodes.dat | cmp - <(iconv -f cp866 -t utf-8 "$expected" | tr -d '\r'); }
check "spline --utf8 - writes it to standard output in UTF-8" report_utf8

ldd_out=$(ldd /usr/bin/spline 2>&1)
sed 's/^/    /' <<<"$ldd_out"
all_resolved() { ! grep -q 'not found' <<<"$ldd_out"; }
check "ldd /usr/bin/spline resolves every library" all_resolved
sdl_installed() { dpkg-query -W -f='${Status}' libsdl2-2.0-0 | grep -q 'install ok installed'; }
check "libsdl2-2.0-0 came with it (Recommends)" sdl_installed

# The menu's launcher: the home folder, and the wait for Enter after a run that failed (here the
# plot with no display: exit status 1 after the complete report).
mkdir -p /tmp/home && cp nodes.dat /tmp/home/
out=$(cd / && printf '\nnodes.dat\nresults.txt\n' | HOME=/tmp/home "$launcher" 2>/dev/null)
status=$?
check "the launcher runs spline in the home folder" cmp /tmp/home/results.txt "$expected"
waits() { [ "$status" -eq 1 ] && grep -q 'spline ended with exit status 1. Press Enter to close.' <<<"$out"; }
check "after exit status 1 the launcher asks for Enter and passes the status on" waits
out=$(cd / && printf '\nnodes.dat\nagain.txt\n' | HOME=/tmp/home SPLINE_PLOT_PNG=plot.png "$launcher" 2>&1)
status=$?
no_wait() { [ "$status" -eq 0 ] && [ -s /tmp/home/plot.png ] && ! grep -q 'Press Enter' <<<"$out"; }
check "after exit status 0 (the plot as a picture) it does not wait" no_wait

purged() {
  apt-get purge -y -q spline >/dev/null 2>&1 &&
    ! test -e /usr/bin/spline && ! test -e /usr/share/doc/spline && ! test -e /usr/share/spline
}
check "apt-get purge spline removes its files" purged
exit $((failures > 0))
CHECKS
[ $checks_status -eq 0 ] || fail "checks in the fresh root"
say "passed in $(($(date +%s) - started)) s"
