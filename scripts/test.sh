#!/usr/bin/env bash
# Installs what Tavro needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then fuzzes the
# readers of outside text for about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Objects compiled before, in this clone or another, come from ccache's store:
# paths inside the clone are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_SANITIZE=ON \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build-test -j2
(cd build-test && ctest --output-on-failure -j2 "$@")
# Then the fuzz targets over outside text, for about a minute in all
# (a clang build of the core alone, in build-fuzz).
bash scripts/fuzz.sh 60
