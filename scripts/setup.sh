#!/usr/bin/env bash
# Installs every Debian package Tavro needs to build, run and test.
# Safe to run again: apt-get skips what is already installed, and the
# package index is refreshed only when it is older than a day.
set -euo pipefail

PACKAGES=(
  # build (ccache keeps the compiled objects between builds and clones)
  cmake g++ clang pkg-config ninja-build ccache
  # libFuzzer and clang's sanitizer run times for scripts/fuzz.sh (clang only
  # recommends them, and recommends are not installed)
  libclang-rt-dev
  # user interface and help
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-documentation-tools libqt6help6 libqt6sql6-sqlite
  # capture and playback
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-x
  # tavro-scan's decoding: audio files and rate conversion
  libsndfile1-dev libsoxr-dev
  # MIDI (naming the JACK library keeps libfluidsynth-dev from swapping it)
  libfluidsynth-dev libjack-jackd2-dev timgm6mb-soundfont
  # audio CD
  libcdio-dev libcdio-utils
  # sound server client (the device check's query) and the servers and tools
  # the tests drive; PipeWire with its PulseAudio service for the PipeWire test
  libpulse-dev pulseaudio pulseaudio-utils sox pipewire pipewire-pulse wireplumber
  # screens for tests and screenshots, and a real window manager for the
  # tests of outer sizes (frames and captions)
  xvfb xauth imagemagick openbox
  # fonts the forms are designed with (or metric-compatible stand-ins)
  fonts-wine fonts-comic-neue fonts-liberation2
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  # peak memory of a program for the benchmarks (/usr/bin/time)
  time
  # desktop entry check, window checks and icon rendering
  desktop-file-utils x11-utils librsvg2-bin
  # driving the program under Xvfb for the install test and the screenshots
  xdotool
  # closing the real program politely from its start-up test (xcb client)
  libxcb1-dev
  # the Debian package (scripts/package.sh: dpkg-shlibdeps, dpkg-buildflags)
  # and its checks: lintian, AppStream validation, the manual pages
  dpkg-dev file lintian appstream man-db
)

# Only for the benchmarks (scripts/bench.sh runs `setup.sh --bench`): the
# peers and the test data they measure against. fluid-soundfont-gm becomes
# FluidSynth's default sound font once installed, and its 148 MB make every
# MIDI open in the tests slower, so the test machine does without it.
BENCH_PACKAGES=(
  # the start-up benchmark's peer
  lingot
  # the tuner's benchmarks: aubio's detectors as the peer, a second GM sound font
  libaubio-dev fluid-soundfont-gm
  # the strum and chord benchmarks' third sound font
  musescore-general-soundfont
  # tavro-scan --pitch's benchmarks: aubio's command-line pitch tracker as the peer
  aubio-tools
)
if [ "${1:-}" = "--bench" ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
lists=$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)
if [ -z "$lists" ]; then
  $SUDO apt-get update -qq
fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
