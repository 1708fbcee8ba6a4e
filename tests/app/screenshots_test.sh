#!/usr/bin/env bash
# The screenshot script on this build, as a user runs it: it drives the
# real program on a private X server with a tone playing into a private
# sound server, checks on that server that sampling starts and stops, and
# writes its pictures; here into a temporary folder, each checked for
# its window's size (the bare X server frames nothing, so the fretboard and
# the Audio Input window are their designed outer sizes).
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

TAVRO_SCREENSHOT_BUILD_DIR=$build bash "$source_dir/scripts/screenshots.sh" "$out" ||
  fail "the screenshot script failed"

declare -A sizes=(
  [note-sampler.png]=291x217 [media-player.png]=291x217 [chord-reference.png]=291x217
  [show-input.png]=403x244 [fretboard.png]=703x178 [splash.png]=354x220 [about.png]=520x232
)
for picture in "${!sizes[@]}"; do
  [ -s "$out/$picture" ] || fail "$picture was not written"
  size=$(identify -format '%wx%h' "$out/$picture")
  [ "$size" = "${sizes[$picture]}" ] || fail "$picture is $size, not ${sizes[$picture]}"
done
echo "screenshots test: seven pictures of the expected sizes"
