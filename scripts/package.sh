#!/usr/bin/env bash
# Builds the Debian package tavro_<version>_amd64.deb: a Release build under
# the prefix /usr with Debian's compiler and linker flags (hardening on),
# then cpack (cmake/Package.cmake). Installs the Debian packages it needs
# first (scripts/setup.sh; TAVRO_SKIP_SETUP=1 skips that, as the test suite
# does).
#   scripts/package.sh [BUILD_DIR]      (default: build-package in the sources)
# The last line of its output is the package's path.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# BUILD_DIR is taken from the current directory; the default is in the sources.
build=$(realpath -m -- "${1:-$src/build-package}")
cd "$src"

if [ "${TAVRO_SKIP_SETUP:-0}" != 1 ]; then bash scripts/setup.sh; fi

# Debian's flags for a package build: optimisation, stack protector,
# _FORTIFY_SOURCE, read-only relocations and immediate binding, PIE.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVRO_TESTS=OFF -DTAVRO_BENCH=OFF -DTAVRO_FUZZ=OFF -DTAVRO_SANITIZE=OFF \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j2

# One package in the folder: the one just made.
rm -f "$build"/tavro_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log" >&2; exit 1; }
debs=("$build"/tavro_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "package: cpack made no tavro_*_amd64.deb" >&2; cat "$build/cpack.log" >&2; exit 1; }
realpath "${debs[0]}"
