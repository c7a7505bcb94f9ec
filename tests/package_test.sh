#!/usr/bin/env bash
# The Debian package, end to end: builds it (scripts/package.sh), runs lintian (no errors or
# warnings) and desktop-file-validate (not a word), then in a fresh Debian 12 root:
#  1. apt installs it together with plotutils, whose spline command it must leave alone, and runs
#     the installed program there: --version, the manual page, the desktop entry and its
#     launcher, reports checked byte for byte, the shipped example, the shared libraries;
#  2. the purge takes its files and leaves plotutils' spline working;
#  3. the upgrade from the old package spline 1.0.0 (built from the last commit of that version,
#     or a stand-in with its two commands' files): apt removes it, and plotutils installs after.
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

version=$(sed -n 's/^project(natspline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
deb="build-package/natspline_${version}_${arch}.deb"
base_tar=${SPLINE_FRESH_BASE:-/tmp/fresh-base.tar}
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || skip "no $sources to give the fresh root its Debian mirror"
mirror=$(sed -n 's/^URIs: //p' "$sources" | head -1)

# --- Tools of the checks outside the root --------------------------------------------------------
# lintian, desktop-file-utils and debootstrap: scripts/install-deps.sh package installs what is missing.
bash scripts/install-deps.sh package >/dev/null 2>&1 ||
  skip "cannot install what scripts/install-deps.sh package lists with apt (no network?)"

# --- The fresh root --------------------------------------------------------------------------
fresh=$(mktemp -d /tmp/natspline-package-root.XXXXXX)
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
rm -f build-package/natspline_*.deb
mkdir -p build-package
bash scripts/package.sh >build-package/package.log 2>&1 ||
  { tail -40 build-package/package.log; fail "scripts/package.sh (build-package/package.log)"; }
[ -f "$deb" ] || fail "no $deb"
say "built $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Version Architecture Section Priority Maintainer Depends Recommends \
  Breaks Replaces Conflicts

# The old package: spline 1.0.0 as the last commit of that version packaged it (its own
# scripts/package.sh in a copy of that commit, kept in build-package/ for the next run); without
# that history, a stand-in with the two files of the old package that plotutils also ships.
old_commit=$(git log -1 --format=%H -S'project(spline VERSION 1.0.0' -- CMakeLists.txt 2>/dev/null || true)
old_commit=${old_commit:+$(git rev-parse -q --verify "$old_commit^" 2>/dev/null || true)}
if [ -n "$old_commit" ] &&
  git show "$old_commit:CMakeLists.txt" | grep -q '^project(spline VERSION 1.0.0 '; then
  old_tree=build-package/spline-1.0.0-${old_commit:0:12}
  old_deb=$(ls "$old_tree"/build-package/spline_1.0.0_*.deb 2>/dev/null | head -1 || true)
  if [ -z "$old_deb" ]; then
    say "building the old package spline 1.0.0 from ${old_commit:0:12}"
    rm -rf "$old_tree" && mkdir -p "$old_tree"
    git archive "$old_commit" | tar -x -C "$old_tree"
    (cd "$old_tree" && bash scripts/package.sh) >build-package/package-1.0.0.log 2>&1 ||
      { tail -40 build-package/package-1.0.0.log; fail "the old package (build-package/package-1.0.0.log)"; }
    old_deb=$(ls "$old_tree"/build-package/spline_1.0.0_*.deb)
  fi
else
  say "no commit of spline 1.0.0 in the history: a stand-in of the old package"
  stand_in=build-package/spline-1.0.0-stand-in
  rm -rf "$stand_in" && mkdir -p "$stand_in/DEBIAN" "$stand_in/usr/bin" "$stand_in/usr/share/man/man1"
  printf '%s\n' 'Package: spline' 'Version: 1.0.0' 'Architecture: all' \
    'Maintainer: spline maintainers <maintainers@spline.invalid>' \
    'Description: interpolate a tabulated function by a natural cubic spline' \
    ' A stand-in for the old package in tests/package_test.sh.' >"$stand_in/DEBIAN/control"
  printf '#!/bin/sh\necho "spline 1.0.0"\n' >"$stand_in/usr/bin/spline"
  chmod 755 "$stand_in/usr/bin/spline"
  printf '.TH SPLINE 1\n.SH NAME\nspline \\- the old package\n' | gzip -9n >"$stand_in/usr/share/man/man1/spline.1.gz"
  old_deb=build-package/spline_1.0.0_all.deb
  dpkg-deb --root-owner-group -b "$stand_in" "$old_deb" >/dev/null
fi
say "the old package: $old_deb"

say "lintian $deb"
lintian_out=$(lintian -I "$deb" 2>&1) || true
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if grep -q '^[EW]:' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi
say "ok: lintian reports no errors or warnings"

unpacked=$fresh/tmp/unpacked
mkdir -p "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
# Its hints count too: the output must be empty, not only the exit status 0.
for entry in packaging/natspline.desktop "$unpacked/usr/share/applications/natspline.desktop"; do
  validate_out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry: $validate_out"
  [ -z "$validate_out" ] || fail "desktop-file-validate $entry says: $validate_out"
done
say "ok: desktop-file-validate says nothing (packaging/natspline.desktop and the packaged entry)"
# The copyright file carries the LICENSE text.
diff <(sed -n '5,$p' LICENSE) \
  <(awk '/^License: MIT$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' \
    "$unpacked/usr/share/doc/natspline/copyright" | sed 's/^ //; s/^\.$//') ||
  fail "the license text of packaging/copyright differs from LICENSE"
say "ok: packaging/copyright carries the LICENSE text"
rm -rf "$unpacked"

# --- Installed in the fresh root -------------------------------------------------------------
cp "$deb" "$old_deb" "$fresh/tmp/"
cp tests/fixtures/arc.txt "$fresh/tmp/arc.expected"
# The shipped example, and its report as the program built here writes it to standard output.
cp sample/nodes.dat "$fresh/tmp/example.dat"
build-package/natspline sample/nodes.dat >"$fresh/tmp/example.expected" ||
  fail "build-package/natspline sample/nodes.dat"
# The messages in both languages as the built program says them, for the installed one to match:
# the Russian locale generated for it in a folder of its own, its catalogue the build's.
host_locales=$(mktemp -d)
localedef -i ru_RU -f UTF-8 "$host_locales/ru_RU.UTF-8" 2>/dev/null || [ -d "$host_locales/ru_RU.UTF-8" ] ||
  fail "localedef -i ru_RU -f UTF-8 (package locales)"
mkdir -p "$fresh/tmp/lang" && printf '0 0\n0,5 1\n' >"$fresh/tmp/lang/comma.dat"
for lang in C.UTF-8 ru_RU.UTF-8; do
  for arguments in "--bogus" "absent.dat" "comma.dat" "--help"; do
    # shellcheck disable=SC2086  # the arguments are words
    status=0
    (built=$PWD/build-package && cd "$fresh/tmp/lang" && env -i PATH="$PATH" LANG=$lang \
      LOCPATH="$host_locales" SPLINE_LOCALE_DIR="$built/locale" "$built/natspline" $arguments \
      >"$fresh/tmp/lang/${lang}${arguments}.expected" 2>&1) || status=$?
    echo "exit $status" >>"$fresh/tmp/lang/${lang}${arguments}.expected"
  done
done
rm -rf "$host_locales"
grep -q 'неизвестный параметр «--bogus»' "$fresh/tmp/lang/ru_RU.UTF-8--bogus.expected" ||
  fail "the built program says no Russian under ru_RU.UTF-8 ($fresh/tmp/lang)"
say "installing man-db, desktop-file-utils and locales in the fresh root (ru_RU.UTF-8 generated)"
in_root apt-get install -y -q man-db desktop-file-utils locales >/dev/null 2>&1 || fail "apt-get install man-db"
in_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || fail "localedef ru_RU.UTF-8 in the fresh root"
# Together in one apt run: a Conflicts or a shared file with plotutils fails here.
say "apt-get install -y plotutils ./$(basename "$deb") in the fresh root"
apt_status=0
apt_out=$(in_root sh -c "cd /tmp && apt-get install -y plotutils ./$(basename "$deb")" 2>&1) || apt_status=$?
if [ $apt_status -ne 0 ]; then printf '%s\n' "$apt_out"; fail "apt-get install plotutils ./$(basename "$deb")"; fi
grep -E '^[0-9]+ upgraded|^Setting up (natspline|plotutils)' <<<"$apt_out"

checks_status=0
in_root bash -s "$version" "$(basename "$deb")" "$(basename "$old_deb")" <<'CHECKS' || checks_status=$?
set -uo pipefail
version=$1 deb=/tmp/$2 old_deb=/tmp/$3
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
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# plotutils' spline on three points: exit status 0 and some output.
plotutils_spline() {
  local out
  out=$(printf '0 0\n1 1\n2 0\n' | spline) && [ -n "$out" ] && [ "$(dpkg -S /usr/bin/spline)" = "plotutils: /usr/bin/spline" ]
}

# --- 1. Installed together with plotutils ---
check "natspline --version prints 'natspline $version'" test "$(natspline --version)" = "natspline $version"
check "man -w natspline finds /usr/share/man/man1/natspline.1.gz" \
  test "$(man -w natspline)" = /usr/share/man/man1/natspline.1.gz
man_renders() { man -P cat natspline 2>/dev/null | grep -q 'natural cubic spline'; }
check "man natspline shows the page" man_renders
check "plotutils' spline runs beside it: /usr/bin/spline of plotutils, output on three points" plotutils_spline
check "man -w spline finds plotutils' page" test "$(man -w spline)" = /usr/share/man/man1/spline.1.gz
validate_out=$(desktop-file-validate /usr/share/applications/natspline.desktop 2>&1)
check "desktop-file-validate /usr/share/applications/natspline.desktop: status 0, says nothing" \
  test "$?:$validate_out" = "0:"
launcher=$(sed -n 's/^Exec=//p' /usr/share/applications/natspline.desktop)
launcher_packaged() { test -x "$launcher" && dpkg -S "$launcher" >/dev/null; }
check "the entry's command $launcher is an executable of the package" launcher_packaged
check "the entry's icon is installed" test -f /usr/share/icons/hicolor/scalable/apps/natspline.svg

mkdir -p /tmp/run && cd /tmp/run && printf '0 0\n1 1\n2 0\n' >nodes.dat
report_file() { natspline nodes.dat results.txt && cmp results.txt "$expected"; }
check "natspline nodes.dat results.txt writes the expected report (code page 866, CR LF)" report_file
report_utf8() { natspline - <nodes.dat | cmp - <(iconv -f cp866 -t utf-8 "$expected" | tr -d '\r'); }
check "natspline - writes it to standard output in UTF-8 with LF" report_utf8
report_cp866() { natspline --cp866 nodes.dat | cmp - "$expected"; }
check "natspline --cp866 writes the results file's bytes to standard output" report_cp866
example=/usr/share/doc/natspline/examples/nodes.dat
check "the example $example is sample/nodes.dat" cmp "$example" /tmp/example.dat
example_report() { (cd / && natspline "$example") | cmp - /tmp/example.expected; }
check "natspline $example writes the report of the built program" example_report
manual_names_it() { man -P cat natspline 2>/dev/null | grep -q "natspline $example"; }
check "the manual's EXAMPLES run natspline on it" manual_names_it

ldd_out=$(ldd /usr/bin/natspline 2>&1)
sed 's/^/    /' <<<"$ldd_out"
all_resolved() { ! grep -q 'not found' <<<"$ldd_out"; }
check "ldd /usr/bin/natspline resolves every library" all_resolved
sdl_installed() { dpkg-query -W -f='${Status}' libsdl2-2.0-0 | grep -q 'install ok installed'; }
check "libsdl2-2.0-0 came with it (Recommends)" sdl_installed

# The menu's launcher: the home folder, and the wait for Enter after a run that failed (here the
# plot with no display: exit status 1 after the complete report).
mkdir -p /tmp/home && cp nodes.dat /tmp/home/
out=$(cd / && printf '\nnodes.dat\nresults.txt\n' | HOME=/tmp/home "$launcher" 2>/dev/null)
status=$?
check "the launcher runs natspline in the home folder" cmp /tmp/home/results.txt "$expected"
waits() { [ "$status" -eq 1 ] && grep -q 'natspline ended with exit status 1. Press Enter to close.' <<<"$out"; }
check "after exit status 1 the launcher asks for Enter and passes the status on" waits
out=$(cd / && printf '\nnodes.dat\nagain-ru.txt\n' | HOME=/tmp/home LANG=ru_RU.UTF-8 "$launcher" 2>/dev/null)
status=$?
waits_ru() { [ "$status" -eq 1 ] && grep -q 'natspline завершилась с кодом 1. Нажмите Enter, чтобы закрыть окно.' <<<"$out"; }
check "under a Russian locale the launcher asks for Enter in Russian" waits_ru
out=$(cd / && printf '\nnodes.dat\nagain-c.txt\n' | HOME=/tmp/home LANG=ru_RU.UTF-8 LC_ALL=C "$launcher" 2>/dev/null)
status=$?
check "in the C locale the launcher's line stays English, LANG notwithstanding" waits
out=$(cd / && printf '\nnodes.dat\nagain.txt\n' | HOME=/tmp/home SPLINE_PLOT_PNG=plot.png "$launcher" 2>&1)
status=$?
no_wait() { [ "$status" -eq 0 ] && [ -s /tmp/home/plot.png ] && ! grep -q 'Press Enter' <<<"$out"; }
check "after exit status 0 (the plot as a picture) it does not wait" no_wait

# The user's language: the catalogue and the Russian manual installed, the messages as the built
# program says them under both locales, the report the same bytes.
check "the package installs /usr/share/locale/ru/LC_MESSAGES/natspline.mo" \
  test "$(dpkg -S /usr/share/locale/ru/LC_MESSAGES/natspline.mo)" = "natspline: /usr/share/locale/ru/LC_MESSAGES/natspline.mo"
said_as_built() {
  local lang arguments
  for lang in C.UTF-8 ru_RU.UTF-8; do
    for arguments in "--bogus" "absent.dat" "comma.dat" "--help"; do
      # shellcheck disable=SC2086  # the arguments are words
      said=$(cd /tmp/lang && env -i PATH="$PATH" LANG=$lang natspline $arguments 2>&1; echo "exit $?")
      if [ "$said" != "$(cat "/tmp/lang/${lang}${arguments}.expected")" ]; then
        echo "    LANG=$lang natspline $arguments differs from the built program:"
        diff <(printf '%s\n' "$said") "/tmp/lang/${lang}${arguments}.expected" | head -5 | sed 's/^/    /'
        return 1
      fi
    done
  done
}
check "--help, a usage error and two diagnostics under ru_RU.UTF-8 and C.UTF-8, as the built program" said_as_built
russian_said() {
  local said
  said=$(cd /tmp/lang && LANG=ru_RU.UTF-8 natspline absent.dat 2>&1 >/dev/null)
  [ "$said" = 'natspline: не удаётся открыть «absent.dat»: Нет такого файла или каталога (ошибка выполнения 002)' ]
}
check "LANG=ru_RU.UTF-8: natspline absent.dat says it in Russian" russian_said
report_russian() { LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 natspline nodes.dat results-ru.txt && cmp results-ru.txt "$expected"; }
check "LC_ALL=ru_RU.UTF-8: the same report, byte for byte" report_russian
check "LANG=ru_RU.UTF-8 man -w natspline finds /usr/share/man/ru/man1/natspline.1.gz" \
  test "$(LANG=ru_RU.UTF-8 man -w natspline)" = /usr/share/man/ru/man1/natspline.1.gz
man_russian() {
  local page
  page=$(LANG=ru_RU.UTF-8 man -P cat natspline 2>/dev/null)
  grep -Eq 'интерполяция +таблично +заданной' <<<"$page" && grep -q 'КОД ЗАВЕРШЕНИЯ' <<<"$page"
}
check "LANG=ru_RU.UTF-8 man natspline shows the Russian page" man_russian
desktop_russian() { grep -qx 'Comment\[ru\]=.*сплайном.*' /usr/share/applications/natspline.desktop &&
  grep -q '^GenericName\[ru\]=' /usr/share/applications/natspline.desktop; }
check "the menu entry has its Russian Comment and GenericName" desktop_russian

# --- 2. The purge ---
purged() {
  apt-get purge -y -q natspline >/dev/null 2>&1 &&
    ! test -e /usr/bin/natspline && ! test -e /usr/share/doc/natspline && ! test -e /usr/share/natspline &&
    ! test -e /usr/share/locale/ru/LC_MESSAGES/natspline.mo && ! test -e /usr/share/man/ru/man1/natspline.1.gz
}
check "apt-get purge natspline removes its files" purged
check "plotutils' spline still runs after it" plotutils_spline

# --- 3. The upgrade from the old package spline 1.0.0 ---
# It shares /usr/bin/spline and spline(1) with plotutils: dpkg refuses it while plotutils is
# installed. That is what makes "plotutils installs after the upgrade" below a check that the old
# package is gone. (natspline and the old package share no path, so Replaces has nothing to take
# over here; Breaks is what removes it.)
old_refused() {
  local out
  ! out=$(dpkg -i "$old_deb" 2>&1) && grep -q "trying to overwrite '/usr/bin/spline'" <<<"$out" &&
    ! installed spline && [ -z "$(dpkg --audit 2>&1)" ]
}
check "dpkg refuses the old spline 1.0.0 beside plotutils (/usr/bin/spline)" old_refused
old_installed() {
  apt-get purge -y -q plotutils >/dev/null 2>&1 && apt-get install -y -q "$old_deb" >/dev/null 2>&1 &&
    installed spline && test "$(dpkg-query -W -f='${Version}' spline)" = 1.0.0 && test -x /usr/bin/spline
}
check "with plotutils purged, the old spline 1.0.0 installs" old_installed
# Breaks lets apt choose: remove the old package, or upgrade it to a version of at least 1.1.0.
# Debian 12 has a package of that name too (spline 1.2, an unrelated program whose command is
# aspline), so apt upgrades to it; either way the old package's files must be gone.
upgrade_out=$(apt-get install -y "$deb" 2>&1)
upgrade_status=$?
sed -n 's/^/    /; /REMOVED\|^    Removing\|^    Setting up/p' <<<"$upgrade_out"
upgraded() {
  [ "$upgrade_status" -eq 0 ] && installed natspline &&
    { ! installed spline || dpkg --compare-versions "$(dpkg-query -W -f='${Version}' spline)" ge 1.1.0; } &&
    ! test -e /usr/bin/spline && ! test -e /usr/share/man/man1/spline.1.gz
}
check "apt-get install ./natspline_*.deb takes the old spline 1.0.0 and its files away" upgraded
plotutils_after() { apt-get install -y -q plotutils >/dev/null 2>&1 && plotutils_spline; }
check "then plotutils installs and its spline runs" plotutils_after
check "and natspline still runs the example" example_report
exit $((failures > 0))
CHECKS
[ $checks_status -eq 0 ] || fail "checks in the fresh root"
say "passed in $(($(date +%s) - started)) s"
