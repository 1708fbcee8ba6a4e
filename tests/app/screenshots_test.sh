#!/usr/bin/env bash
# The screenshot script on this build, as a user runs it: it drives the
# real program on a private X server with a tone playing into a private
# sound server, checks on that server that sampling starts and stops, and
# writes its pictures (the Tuner and Chord Finder on a strum and a chord among them); here into a temporary folder, at scale 1 and again at
# QT_SCALE_FACTOR 2, each checked for its window's size (the bare X server
# frames nothing, so the fretboard and the Audio Input window are their
# designed outer sizes).
#   screenshots_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/tavro-shots-test.XXXXXX")
trap 'rm -rf -- "$out"' EXIT

fail() {
  echo "screenshots test: FAILED: $*" >&2
  exit 1
}

# Runs the script at scale $1 and checks each picture named in the
# remaining arguments (NAME=WIDTHxHEIGHT).
shots() {
  local scale=$1 picture size
  shift
  rm -rf -- "${out:?}"/*
  TAVRO_SCREENSHOT_BUILD_DIR=$build bash "$source_dir/scripts/screenshots.sh" --scale "$scale" "$out" ||
    fail "the screenshot script failed at scale $scale"
  for picture in "$@"; do
    [ -s "$out/${picture%=*}" ] || fail "${picture%=*} was not written at scale $scale"
    size=$(identify -format '%wx%h' "$out/${picture%=*}")
    [ "$size" = "${picture#*=}" ] || fail "${picture%=*} is $size, not ${picture#*=}"
  done
  echo "screenshots test: at scale $scale, $# pictures of the expected sizes"
}

shots 1 note-sampler.png=291x217 media-player.png=291x217 chord-reference.png=291x217 \
  show-input.png=403x244 fretboard.png=703x178 splash.png=354x220 about.png=520x232 tuner.png=440x420 \
  tuner-strum.png=440x420 chord-finder.png=560x520
# Twice as large at scale 2; the control form's menu bar in Tahoma (which
# stands for the bitmap face "MS Sans Serif" there) is two logical pixels
# lower, so its pages are 2 x 215 device pixels high, not 2 x 217.
shots 2 hidpi-note-sampler.png=582x430 hidpi-media-player.png=582x430 hidpi-chord-reference.png=582x430 \
  hidpi-show-input.png=806x488 hidpi-fretboard.png=1406x356 hidpi-splash.png=708x440 hidpi-about.png=1040x464 \
  hidpi-tuner.png=880x840 hidpi-tuner-strum.png=880x840 hidpi-chord-finder.png=1120x1040
