#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs
# each for a bounded time. Usage: scripts/fuzz.sh [seconds]  (default 60,
# split evenly over the targets). Exits non-zero when a target finds a crash,
# a hang, a leak or a sanitizer report; the input that caused it is left in
# the build folder (crash-*, timeout-*, leak-*) for replaying:
#   build-fuzz/tests/fuzz/<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-60}
targets=(fuzz_text_reader fuzz_note_table fuzz_midi_file fuzz_chord_files)
dir=${TAVRO_FUZZ_BUILD_DIR:-build-fuzz}

# The core alone: the fuzz targets need neither Qt nor the devices.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVRO_CORE_ONLY=ON -DTAVRO_FUZZ=ON -DTAVRO_TESTS=ON >/dev/null
cmake --build "$dir" -j2 --target "${targets[@]}"

each=$(( total / ${#targets[@]} ))
if [ "$each" -lt 1 ]; then each=1; fi
seeds="$PWD/tests/fuzz/corpus"
status=0
for t in "${targets[@]}"; do
  work="$dir/tests/fuzz/corpus/${t#fuzz_}"
  mkdir -p "$work"
  log="$dir/tests/fuzz/$t.log"
  echo "fuzz: $t for ${each}s (log: $log)"
  # A hard stop a little after the fuzzer's own limit, so nothing can hang CI.
  # The fuzzer's progress goes to the log; its final figures are shown here,
  # and the end of the log when it fails.
  if (cd "$dir/tests/fuzz" && timeout $(( each + 60 )) "./$t" -max_total_time="$each" -timeout=10         -rss_limit_mb=2048 -print_final_stats=1 "corpus/${t#fuzz_}" "$seeds/${t#fuzz_}") >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/  /' || true
  else
    tail -n 60 "$log" >&2
    echo "fuzz: $t FAILED" >&2
    status=1
  fi
done
exit $status
