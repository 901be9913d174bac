#!/usr/bin/env bash
# Runs the fuzz targets of the fuzz build at once for SECONDS each.
#
#   fuzz/run.sh SECONDS short   a fixed seed, a fresh working corpus beside
#                               the committed seeds (what make test runs)
#   fuzz/run.sh SECONDS long    the working corpus in build/fuzz/corpus/ kept
#                               from run to run (make fuzz)
#
# A finding is written to build/fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=$1
mode=$2
build=build/fuzz
mkdir -p "$build/findings" "$build/logs"

declare -A options=(
  [fuzz_render]="-rss_limit_mb=2048"
  [fuzz_png]="-rss_limit_mb=1024 -malloc_limit_mb=512"
  [fuzz_serve]="-rss_limit_mb=2048 -max_len=81920"
)
declare -A seeds=([fuzz_render]=fuzz/corpus/render [fuzz_png]=fuzz/corpus/png
                  [fuzz_serve]=fuzz/corpus/serve)
targets=(fuzz_render fuzz_png fuzz_serve)

pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  seed=()
  if [ "$mode" = short ]; then
    rm -rf "$corpus"
    seed=(-seed=1)
  fi
  mkdir -p "$corpus"
  # shellcheck disable=SC2086
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    ${options[$target]} "${seed[@]}" \
    -artifact_prefix="$build/findings/$target-" \
    "$corpus" "${seeds[$target]}" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "$target: a finding (see $build/logs/$target.log):" >&2
    grep -E "ERROR|SUMMARY|fuzz_(render|png|serve):" "$build/logs/$target.log" | head -5 >&2 || true
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$build/logs/$target.log" | tail -1 | grep -o '[0-9]*' || echo "?")
  echo "$target: $runs executions in ${seconds}s, coverage $cov edges"
  i=$((i + 1))
done
exit $status
