#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang++ with AddressSanitizer and UBSan) and runs
# each on a scratch copy of its seeds from the shipped content and the play scripts.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET[:PROCESSES]...]   (default 60 s, every target)
# A target given as fuzz_scene:8 runs as 8 processes on one shared corpus.
# Environment: FUZZ_RUNS=N stops a target after N inputs in all (whichever comes first with the
# time); FUZZ_PARALLEL=1 runs the targets at the same time instead of one after the other.
# Fails on any crash, sanitizer report, timeout (1 s an input) or out-of-memory (256 MB).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(fuzz_json fuzz_project fuzz_scene fuzz_script fuzz_picture fuzz_nrbf fuzz_promo_json)
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]  (targets: ${all_targets[*]})" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))
targets=()
declare -A processes=()
[ $# -gt 0 ] || set -- "${all_targets[@]}"
for spec in "$@"; do
  t="${spec%%:*}"
  n=1
  [ "$t" != "$spec" ] && n="${spec#*:}"
  if [[ ! " ${all_targets[*]} " =~ " $t " ]] || ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
    echo "[fuzz] unknown target '$spec' (targets: ${all_targets[*]}, each optionally :PROCESSES)" >&2
    exit 2
  fi
  targets+=("$t")
  processes[$t]=$n
done

./scripts/setup.sh
. scripts/jobs.sh
echo "[fuzz] configuring and building preset 'fuzz' with $jobs jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=build/fuzz/run
bin=build/fuzz/fuzz

seeds_of() {
  case "$1" in
    fuzz_json) find content tests/levels tests/flow -name '*.json' ;;
    fuzz_project) find content -maxdepth 1 -name 'project.json'; find tests/data -name 'project*.json' ;;
    fuzz_scene) find content/scenes content/templates -name '*.json' ;;
    fuzz_script) find tests/levels tests/flow -name '*.json' ;;
    fuzz_picture) find content -name '*.png' -o -name '*.jpg' ;;
    fuzz_nrbf) find tests/data/crosspromo -name '*.tov' ;;
    fuzz_promo_json) find tools/promo_server/sample -name '*.txt' ;;
  esac
}
dict_of() {
  case "$1" in
    fuzz_picture) echo fuzz/picture.dict ;;
    fuzz_nrbf) echo fuzz/nrbf.dict ;;
    *) echo fuzz/json.dict ;;
  esac
}

# One target: a fresh scratch corpus from the seeds (the shipped files are never written), then
# the run. Writes its summary line to $work/<target>.summary and its exit code to $work/<target>.rc.
run_target() {
  local t="$1" n="${processes[$1]}" corpus="$work/$1/corpus" artifacts="$work/$1/artifacts/"
  rm -rf "${work:?}/$t"
  mkdir -p "$corpus" "$artifacts"
  local largest=0 f size
  while IFS= read -r f; do
    cp "$f" "$corpus/$(echo "$f" | tr '/' '_')"
    size=$(stat -c %s "$f")
    [ "$size" -gt "$largest" ] && largest=$size
  done < <(seeds_of "$t")
  # Room for the largest seed and a quarter more, so real files are mutated whole.
  local max_len=$(( largest + largest / 4 ))
  [ "$max_len" -ge 4096 ] || max_len=4096
  local extra=()
  [ -n "${FUZZ_RUNS:-}" ] && extra+=("-runs=$(( (FUZZ_RUNS + n - 1) / n ))")
  local start end rc=0 k pids=()
  start=$(date +%s)
  for ((k = 1; k <= n; k++)); do
    "$bin/$t" -max_total_time="$seconds" -rss_limit_mb=256 -timeout=1 -max_len="$max_len" \
      -dict="$(dict_of "$t")" -artifact_prefix="$artifacts" -print_final_stats=1 -seed="$k" \
      "${extra[@]}" "$corpus" >"$work/$t/fuzz-$k.log" 2>&1 &
    pids+=($!)
  done
  for k in "${pids[@]}"; do wait "$k" || rc=$?; done
  end=$(date +%s)
  local runs rss crashes
  runs=$(cat "$work/$t"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ {s += $2; seen = 1}
    END {print seen ? s : "?"}')
  rss=$(cat "$work/$t"/fuzz-*.log | awk '/^stat::peak_rss_mb:/ {if ($2 > m) m = $2; seen = 1}
    END {print seen ? m : "?"}')
  crashes=$(find "$artifacts" -type f | wc -l)
  [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes=1
  printf '[fuzz] %-13s inputs %10s  seconds %5d  crashes %d  peak RSS %s MB  processes %d  max_len %d\n' \
    "$t" "$runs" $((end - start)) "$crashes" "$rss" "$n" "$max_len" >"$work/$t.summary"
  echo "$rc" >"$work/$t.rc"
}

mkdir -p "$work"
# ASan keeps freed memory aside (256 MB by default) to catch late uses; that would count against the
# memory limit, which is meant for what the readers themselves allocate.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "[fuzz] ${#targets[@]} target(s), $seconds s each${FUZZ_RUNS:+, at most $FUZZ_RUNS inputs}"
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  for t in "${targets[@]}"; do run_target "$t" & done
  wait
else
  for t in "${targets[@]}"; do run_target "$t"; cat "$work/$t.summary"; done
fi

failed=0
echo "[fuzz] results"
for t in "${targets[@]}"; do
  cat "$work/$t.summary"
  if [ "$(cat "$work/$t.rc")" != 0 ]; then
    failed=$((failed + 1))
    echo "[fuzz] $t FAILED (exit $(cat "$work/$t.rc")); the reports in $work/$t/fuzz-*.log:"
    grep -h -A 30 -E '^==[0-9]+==ERROR|runtime error|^SUMMARY' "$work/$t"/fuzz-*.log | head -n 80 || true
    echo "[fuzz] reproduce with: $bin/$t $work/$t/artifacts/<file>"
  fi
done
[ "$failed" = 0 ] && echo "[fuzz] no crash, sanitizer report, timeout or out-of-memory"
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" = 0 ]
