#!/usr/bin/env bash
# Installs what Tavro needs, builds the benchmarks in Release mode and runs
# every benchmark program (build-bench/bench/bench_*). Arguments go to each
# program, e.g. --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON -DTAVRO_TESTS=OFF >/dev/null
# Only the bench folder's targets (and what they link); the program itself is not needed.
cmake --build build-bench --target bench/all -j2
status=0
found=0
for program in build-bench/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done
if [ "$found" -eq 0 ]; then
  echo "bench: no benchmark programs in build-bench/bench" >&2
  exit 1
fi
exit "$status"
