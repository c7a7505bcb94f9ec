#!/usr/bin/env bash
# The three speed goals measured side by side in one run, the load average said before and after
# each part (load squeezes ratios toward 1: measure on a quiet machine).
#  1. The command-line run of bench/nodes101.dat, `natspline nodes.dat results.txt`, against the
#     static copy floor (bench/copy_static.c: read the input, write as many bytes in one write)
#     and the same copy linked dynamically, all installed into one folder as a package installs
#     them, timed by spawn_bench taking turns (DISPLAY and WAYLAND_DISPLAY unset); then the peak
#     resident set of each by GNU time (%M), minimum, median and maximum of 40 runs; the GSL and
#     scipy peers of the same job for comparison.
#  2. `natspline --eval POINTS nodes.dat` at 10^6 random points (%.6f in [0, 25], seed 1) against
#     bench/eval_gsl.c and bench/eval_scipy.py, each writing to a pipe, taking turns: medians of
#     CPU time (user + system) and of wall time; the outputs must have a line a point.
#  3. The second Enter to the first frame against the bare SDL2 program's start to its first
#     present (bench/first_frame.py --bare) under Xvfb and on weston.
# With --smoke every floor runs a few times and each must have done its job (no figure is
# judged): the benchmarks stage runs that.
# Usage: bench/goals.sh BUILD [--smoke]   (BUILD configured with -DSPLINE_BENCHMARKS=ON)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: goals.sh BUILD [--smoke]}" && pwd)"
smoke=no
[ "${2:-}" = --smoke ] && smoke=yes
if [ $smoke = yes ]; then
  runs=5; rss_runs=3; points=10000; eval_pairs=1; frames=1
else
  runs=2000; rss_runs=40; points=1000000; eval_pairs=7; frames=9
fi
for program in natspline copy_static copy_dyn peer_gsl eval_gsl spawn_bench bare_sdl; do
  [ -x "$build/$program" ] || { echo "missing $build/$program: build with -DSPLINE_BENCHMARKS=ON" >&2; exit 2; }
done
python=/usr/bin/python3  # Debian's, with python3-scipy
load() { printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"; }
fail() { echo "goals: FAILED: $*" >&2; exit 1; }

work="$(mktemp -d "$build/goals.XXXXXX")"
trap 'rm -rf "$work"' EXIT
for program in natspline copy_static copy_dyn peer_gsl eval_gsl; do
  install -m 755 "$build/$program" "$work/$program"
done
cp "$here/nodes101.dat" "$work/nodes.dat"
printf '\nnodes.dat\npeer.txt\n' > "$work/answers"
printf '\nnodes.dat\nscipy.txt\n' > "$work/answers-scipy"
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

echo "== 1. the command-line run of 101 nodes"
./natspline nodes.dat results.txt
bytes=$(stat -c %s results.txt)
[ "$(wc -l < results.txt)" -eq 309 ] || fail "natspline wrote an incomplete report"
./copy_static nodes.dat copy.txt "$bytes" && [ "$(stat -c %s copy.txt)" -eq "$bytes" ] ||
  fail "copy_static wrote no copy of $bytes bytes"
./copy_dyn nodes.dat copy.txt "$bytes" && [ "$(stat -c %s copy.txt)" -eq "$bytes" ] ||
  fail "copy_dyn wrote no copy of $bytes bytes"
./peer_gsl < answers && "$python" "$here/peer_scipy.py" < answers-scipy && cmp -s peer.txt scipy.txt ||
  fail "the GSL and scipy peers disagree on the report"
[ "$(wc -l < peer.txt)" -eq 309 ] || fail "the peers wrote an incomplete report"
load
"$build/spawn_bench" "$runs" answers "./natspline nodes.dat r1.txt" \
  "./copy_static nodes.dat r2.txt $bytes" "./copy_dyn nodes.dat r3.txt $bytes" | tee spawn.txt
load
median() { awk -v name="$1" 'index($0, name) == 1 { for (i = 1; i <= NF; i++) if ($i == "median") print $(i + 1) }' spawn.txt; }
awk -v n="$(median ./natspline)" -v s="$(median ./copy_static)" -v d="$(median ./copy_dyn)" \
  'BEGIN { printf "natspline / copy_static %.2f (goal 1.2), copy_dyn / copy_static %.2f\n", n / s, d / s }'
"$build/spawn_bench" "$(( runs / 10 > 5 ? runs / 10 : 5 ))" answers ./peer_gsl "./natspline nodes.dat r1.txt"
start=$(date +%s%N)
for _ in 1 2 3 4 5; do "$python" "$here/peer_scipy.py" < answers-scipy; done
echo "peer_scipy.py: $(( ($(date +%s%N) - start) / 5000 )) us a run (5 runs)"
rss() {
  for _ in $(seq "$rss_runs"); do /usr/bin/time -f %M -o rss.txt "$@" > /dev/null 2>&1; tail -n 1 rss.txt; done |
    sort -n | awk '{ v[NR] = $1 } END { printf "min %d median %d max %d KB", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
echo "peak RSS, $rss_runs runs: natspline $(rss ./natspline nodes.dat r1.txt) (goal 1536)"
echo "                  copy_static $(rss ./copy_static nodes.dat r2.txt "$bytes")"
echo "                  copy_dyn $(rss ./copy_dyn nodes.dat r3.txt "$bytes")"
load

echo "== 2. --eval at $points points"
"$python" -c "
import random, sys
random.seed(1)
sys.stdout.write(''.join('%.6f\n' % random.uniform(0, 25) for _ in range($points)))" > points.txt
for program in "./natspline --eval points.txt nodes.dat" "./eval_gsl points.txt nodes.dat" \
               "$python $here/eval_scipy.py points.txt nodes.dat"; do
  lines=$($program | wc -l)
  [ "$lines" -eq "$points" ] || fail "$program wrote $lines lines for $points points"
done
load
"$python" - "$points" "$eval_pairs" "./natspline --eval points.txt nodes.dat" \
  "./eval_gsl points.txt nodes.dat" "$python $here/eval_scipy.py points.txt nodes.dat" <<'PY'
# Each program's standard output a pipe this script drains; CPU time (user + system) and wall
# time from wait4, to the microsecond. natspline and eval_gsl take turns; scipy runs once.
import os, statistics, subprocess, sys, time
points, pairs = int(sys.argv[1]), int(sys.argv[2])
ours, gsl, scipy = (command.split() for command in sys.argv[3:6])
def run(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE)
    while child.stdout.read(1 << 16):
        pass
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("goals: FAILED: %s ended with %d" % (" ".join(command), child.returncode))
    return usage.ru_utime + usage.ru_stime, time.monotonic() - start
times = {"natspline": [], "eval_gsl": [], "eval_scipy": []}
for _ in range(pairs):
    times["natspline"].append(run(ours))
    times["eval_gsl"].append(run(gsl))
times["eval_scipy"].append(run(scipy))
cpu = {}
for name, rows in times.items():
    cpu[name] = statistics.median(c for c, _ in rows)
    wall = statistics.median(w for _, w in rows)
    print("%-10s CPU %.3f s, wall %.3f s (median of %d): %.2f M points/s of CPU"
          % (name, cpu[name], wall, len(rows), points / cpu[name] / 1e6))
for peer in ("eval_gsl", "eval_scipy"):
    print("natspline's throughput / %s's: %.2f%s" % (peer, cpu[peer] / cpu["natspline"],
                                                  " (goal: 4)" if peer == "eval_gsl" else ""))
PY
load

echo "== 3. the second Enter to the first frame"
for mode in "" --wayland; do
  load
  python3 "$here/first_frame.py" $mode --bare "$build/bare_sdl" "$build/natspline" "$frames" |
    tee frames.txt | grep -E "median|ratio"
  grep -q "ratio of the medians" frames.txt || fail "no ratio from first_frame.py $mode"
done
load
