#!/usr/bin/env bash
# Installs what Tavro needs, builds it and starts it on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF >/dev/null
cmake --build build -j2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: Tavro is built (build/app/tavro), but there is no desktop to show it on (DISPLAY is not set)." >&2
  exit 1
fi
# The program opens its data files by bare name in its working directory.
cd build/share/tavro
exec ../../app/tavro "$@"
