#!/usr/bin/env bash
# The whole headless run of a 101-node input data file as a process: wall time (hyperfine) and
# peak resident memory of spline against the C peer with GSL, and /bin/true as the cost of starting
# any process. Two timers: hyperfine (through sh, its start-up subtracted) and spawn_bench (no
# shell: posix_spawn and wait4, the programs taking turns). Peak memory from GNU time and from
# wait4. Usage: bench/run_process.sh [BUILD_DIR] [RUNS]
# The build must have the benchmarks on (-DSPLINE_BENCHMARKS=ON; they are off by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-500}"
spline="$build/natspline"
peer="$build/peer_gsl"
spawn_bench="$build/spawn_bench"
for program in "$spline" "$peer" "$spawn_bench"; do
  [ -x "$program" ] || { echo "missing $program: build with -DSPLINE_BENCHMARKS=ON" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/nodes101.dat" "$work/nodes.dat"
printf '\nnodes.dat\nresults.txt\n' > "$work/answers"
cd "$work"
# No display: spline ends after the complete report with the graphics device's message and exit
# code 1, as on a machine without graphics; the peer has no plot at all.
unset DISPLAY WAYLAND_DISPLAY

# Both programs must have done the whole job before they are timed.
"$spline" < answers > /dev/null 2>&1 || true
[ "$(wc -l < results.txt)" -eq 309 ] || { echo "spline wrote an incomplete report" >&2; exit 1; }
"$peer" < answers
[ "$(wc -l < results.txt)" -eq 309 ] || { echo "the peer wrote an incomplete report" >&2; exit 1; }

# hyperfine runs each command through sh and subtracts the time it measures for starting sh.
hyperfine --warmup 50 --runs "$runs" --ignore-failure --export-json "$work/times.json" \
  --command-name spline "$spline < answers > /dev/null 2>&1" \
  --command-name peer_gsl "$peer < answers" \
  --command-name true "/bin/true < answers"

# The largest maximum resident set size of 20 runs, in KiB.
peak_kib_of() {
  /usr/bin/time -f '%M' -o "$work/rss" "$@" < answers > /dev/null 2>&1 || true
  tail -n 1 "$work/rss"
}
spline_kib=0; peer_kib=0
for _ in $(seq 20); do
  kib=$(peak_kib_of "$spline"); [ "$kib" -gt "$spline_kib" ] && spline_kib=$kib
  kib=$(peak_kib_of "$peer"); [ "$kib" -gt "$peer_kib" ] && peer_kib=$kib
done

python3 - "$work/times.json" "$spline_kib" "$peer_kib" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def ms(name, key):
    return results[name][key] * 1000
for name in ("spline", "peer_gsl", "true"):
    print("%-8s mean %.3f ms  median %.3f ms  min %.3f ms  (sd %.3f ms)"
          % (name, ms(name, "mean"), ms(name, "median"), ms(name, "min"), ms(name, "stddev")))
print("wall time ratio spline / peer_gsl: mean %.2f, median %.2f"
      % (ms("spline", "mean") / ms("peer_gsl", "mean"), ms("spline", "median") / ms("peer_gsl", "median")))
print("peak RSS: spline %s KiB, peer_gsl %s KiB (limit 16384 KiB)" % (sys.argv[2], sys.argv[3]))
EOF

echo "spawn_bench, $runs runs each, taking turns:"
"$spawn_bench" "$runs" answers "$spline" "$peer" /bin/true
