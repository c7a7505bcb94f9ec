#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, the whole
# product instrumented) and runs each for SECONDS (default 60) on a copy of its seed corpus, after
# one run over each input kept in fuzz/regressions/<target>/. Fails on any crash, failed check,
# leak, timeout (10 s for one input) or sanitizer report; prints one line per target with its
# executions. Two targets run at once: five targets of 60 s and the build take about four minutes
# on two cores.
#
#   fuzz/run.sh [SECONDS]
#   FUZZ_BUILD   the build folder (default build-fuzz at the top of the tree)
#   FUZZ_JOBS    targets run at once (default 2)
#
# Findings are kept in FUZZ_BUILD/fuzz-artifacts/<target>/; the committed corpora do not grow.
set -euo pipefail

seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 64 ;; esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
jobs="${FUZZ_JOBS:-2}"
fuzz="$root/fuzz"
flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
started=$(date +%s)

# target, -max_len, whether numbers.dict applies
targets=(
  "fuzz_loading 4096 dict"
  "fuzz_run 4096 dict"
  "fuzz_format 8 -"
  "fuzz_command_line 256 -"
  "fuzz_decimal 128 -"
)
timeout=10  # seconds for one input

work="$(mktemp -d "${TMPDIR:-/tmp}/spline-fuzz.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "fuzz: configuring and building in $build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DSPLINE_FUZZ=ON -DSPLINE_TESTS=OFF \
  -DSPLINE_BENCHMARKS=OFF -DSPLINE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$build" --target fuzz_targets -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; exit 1; }
built=$(date +%s)
echo "fuzz: built in $((built - started)) s"

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
REPORTS='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|ERROR: libFuzzer|check failed at|SUMMARY: '
failed=0

# Every kept input once.
for entry in "${targets[@]}"; do
  read -r target _ _ <<<"$entry"
  [ -d "$fuzz/regressions/$target" ] || continue
  for input in "$fuzz/regressions/$target"/*; do
    [ -f "$input" ] || continue
    log="$work/regression-$target-$(basename "$input").log"
    if "$build/fuzz/$target" -timeout="$timeout" "$input" >"$log" 2>&1 &&
       ! grep -Eq "$REPORTS" "$log"; then
      echo "$target: regression $(basename "$input"): ok"
    else
      echo "$target: regression $(basename "$input"): FAILED"
      grep -E -A 40 "$REPORTS" "$log" | head -n 60 | sed 's/^/    /' || true
      failed=1
    fi
  done
done

# One target for the given time on a copy of its corpus.
fuzz_one() {
  local target="$1" max_len="$2" dict="$3"
  local corpus="$work/corpus-$target" artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp -R "$fuzz/corpus/$target/." "$corpus/"
  local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ "$dict" = dict ] && options+=(-dict="$fuzz/numbers.dict")
  local status=0 begun
  begun=$(date +%s)
  "$build/fuzz/$target" "${options[@]}" "$corpus" >"$work/$target.log" 2>&1 || status=$?
  echo "$status" >"$work/$target.status"
  echo "$(( $(date +%s) - begun ))" >"$work/$target.seconds"
  find "$corpus" -type f | wc -l >"$work/$target.corpus"
}

running=0
for entry in "${targets[@]}"; do
  read -r target max_len dict <<<"$entry"
  fuzz_one "$target" "$max_len" "$dict" &
  pids+=("$!")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true
pids=()

for entry in "${targets[@]}"; do
  read -r target _ _ <<<"$entry"
  log="$work/$target.log"
  status="$(cat "$work/$target.status" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  runs="${runs:-0}"
  seeds="$(find "$fuzz/corpus/$target" -type f | wc -l)"
  took="$(cat "$work/$target.seconds" 2>/dev/null || echo 0)"
  line="$target: $runs executions in $took s ($((runs / (took > 0 ? took : 1)))/s), corpus $seeds -> $(cat "$work/$target.corpus" 2>/dev/null || echo 0) inputs"
  if [ "$status" = 0 ] && ! grep -Eq "$REPORTS" "$log"; then
    echo "$line: ok"
  else
    echo "$line: FAILED (exit $status; the input is in $build/fuzz-artifacts/$target/)"
    grep -E -A 40 "$REPORTS" "$log" | head -n 60 | sed 's/^/    /' || true
    grep -E '^(artifact_prefix|Test unit written|0x)' "$log" | head -n 5 | sed 's/^/    /' || true
    failed=1
  fi
done

echo "fuzz: $(( $(date +%s) - started )) s in all"
exit "$failed"
