#!/usr/bin/env bash
# Installs what Tavro needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_SANITIZE=ON >/dev/null
cmake --build build-test -j2
cd build-test
ctest --output-on-failure -j2 "$@"
