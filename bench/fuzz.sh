#!/usr/bin/env bash
# Runs each libFuzzer target for many inputs (10^7 unless RUNS says otherwise), starting from
# its checked-in corpus, and reports per target: inputs run, seconds, executions per second and
# crashes (a crash, a sanitizer finding, a failed property, a leak or a timeout: must be 0).
# What the run learns goes to build/fuzz-corpus/<target>, never into the checked-in corpus;
# a crashing input is kept in build/fuzz-artifacts/. SECONDS_EACH caps each target's time
# (libFuzzer's -max_total_time) on a machine too busy for 10^7 inputs; "inputs" then says
# how far it got.
#   bench/fuzz.sh [target ...]      RUNS=100000 bench/fuzz.sh      SECONDS_EACH=600 bench/fuzz.sh
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10000000}
limit=()
[ -z "${SECONDS_EACH:-}" ] || limit=(-max_total_time="$SECONDS_EACH")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings_value_fuzz profile_text_fuzz)

if ! { cmake --preset linux-asan >/dev/null &&
       cmake --build --preset linux-asan --target "${targets[@]}"; } >/dev/null 2>&1; then
  echo "fuzz: the linux-asan build failed (cmake --build --preset linux-asan)" >&2
  exit 1
fi

artifacts=build/fuzz-artifacts
mkdir -p "$artifacts"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%-22s %12s %9s %12s %8s %8s\n' target inputs seconds exec/s crashes corpus
for target in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$target
  mkdir -p "$corpus"
  before=$(find "$artifacts" -maxdepth 1 -name "$target-*" | wc -l)
  start=$(date +%s.%N)
  build/linux-asan/fuzz/"$target" -runs="$runs" -print_final_stats=1 -timeout=10 "${limit[@]}" \
      -artifact_prefix="$artifacts/$target-" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  end=$(date +%s.%N)
  after=$(find "$artifacts" -maxdepth 1 -name "$target-*" | wc -l)
  crashes=$((after - before))
  # libFuzzer ends at its first crash; a failure that left no artifact still counts as one.
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  executed=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  rate=$(awk -v n="${executed:-0}" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
  printf '%-22s %12s %9s %12s %8s %8s\n' "$target" "${executed:-?}" "$seconds" "$rate" \
      "$crashes" "$(find "$corpus" -type f | wc -l)"
  if [ "$crashes" -ne 0 ]; then
    status=1
    grep -E 'ERROR|property failed|SUMMARY|Test unit written' "$log" | head -20 >&2
  fi
done
exit $status
