#!/usr/bin/env bash
# The installed copy, as a user gets it: `cmake --install` of the build into
# a staging folder (DESTDIR) under a prefix with a space in it, then both
# programs started from another working directory.
#   install_test.sh BUILD_DIR
# - the files are where the launcher, the desktop and the program look;
# - the desktop entry passes desktop-file-validate;
# - tavro-scan, given no table and run where there is no Notes.dat, uses the
#   installed one, says so on standard error, and names the note of a tone;
# - tavro, started through bin/tavro on a private X server, runs in the data
#   folder, shows "Control Form" with no error box, fills the chord list
#   (choosing the first chord opens the fretboard), and ends with status 0
#   (no sanitizer report) through File > Exit.
# Needs a sound server for the program's device check (XDG_RUNTIME_DIR, set
# by CTest to the suite's server). Every wait is bounded.
set -euo pipefail

build=$(cd "$1" && pwd)
# shellcheck source=../../scripts/lib/private-desktop.sh
source "$(dirname "$0")/../../scripts/lib/private-desktop.sh"
prefix="/opt/tavro test"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavro install.XXXXXX")
xvfb_pid=""
tavro_pid=""

cleanup() {
  stop_private_desktop
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "install test: FAILED: $*" >&2
  exit 1
}

for tool in cmake desktop-file-validate sox Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

# --- install ----------------------------------------------------------------
DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
root="$work/stage$prefix"

for f in bin/tavro bin/tavro-scan libexec/tavro/tavro; do
  [ -x "$root/$f" ] || fail "$f is not installed as a program"
done
for f in Notes.dat Chordlst.dat Chord.dat inputbackground.bmp Tavro.qch; do
  [ -s "$root/share/tavro/$f" ] || fail "share/tavro/$f is not installed"
done
for f in applications/org.tavro.tavro.desktop metainfo/org.tavro.tavro.metainfo.xml \
         icons/hicolor/scalable/apps/tavro.svg icons/hicolor/48x48/apps/tavro.png \
         icons/hicolor/256x256/apps/tavro.png man/man1/tavro.1.gz man/man1/tavro-scan.1.gz \
         doc/tavro/copyright doc/tavro/changelog.gz; do
  [ -s "$root/share/$f" ] || fail "share/$f is not installed"
done
cmp -s "$root/share/tavro/Notes.dat" "$build/share/tavro/Notes.dat" || fail "the installed Notes.dat differs"

validate=$(desktop-file-validate "$root/share/applications/org.tavro.tavro.desktop" 2>&1) ||
  fail "desktop-file-validate: $validate"
[ -z "$validate" ] || fail "desktop-file-validate has remarks: $validate"

# --- tavro-scan from another directory ---------------------------------------
elsewhere="$work/somewhere else"
mkdir -p "$elsewhere"
sox -n -r 44100 -c 1 -b 16 "$elsewhere/a4.wav" synth 1 sine 440 gain -6
(cd "$elsewhere" && timeout 60 "$root/bin/tavro-scan" a4.wav >"$work/scan.out" 2>"$work/scan.err") ||
  fail "tavro-scan ended with status $?: $(cat "$work/scan.err")"
expected_err="tavro-scan: using the note table $root/share/tavro/Notes.dat"
[ "$(cat "$work/scan.err")" = "$expected_err" ] ||
  fail "tavro-scan's standard error: '$(cat "$work/scan.err")', expected '$expected_err'"
[ "$(head -n 1 "$work/scan.out")" = "Sampled Notes" ] || fail "tavro-scan's list has no heading: $(cat "$work/scan.out")"
notes=$(grep -c -x 'A  4 5 99 99 99 99 99' "$work/scan.out" || true)
# One second at 11025 samples a second: five whole buffers of 2048.
[ "$notes" -eq 5 ] || fail "tavro-scan named A4 $notes times, expected 5: $(cat "$work/scan.out")"

# --- tavro on a private X server ----------------------------------------------
# The help collection and any settings of Qt's go to the test's own home.
start_private_desktop "$work"

(cd "$elsewhere" && exec "$root/bin/tavro") >"$work/tavro.out" 2>"$work/tavro.err" &
tavro_pid=$!

form=$(wait_window 60 "Control Form") ||
  fail "no window \"Control Form\"; windows: $(window_titles); program said: $(cat "$work/tavro.err")"
[ "$(readlink "/proc/$tavro_pid/exe")" = "$root/libexec/tavro/tavro" ] ||
  fail "the running program is $(readlink "/proc/$tavro_pid/exe")"
[ "$(readlink "/proc/$tavro_pid/cwd")" = "$root/share/tavro" ] ||
  fail "the program runs in $(readlink "/proc/$tavro_pid/cwd"), not in the data folder"
no_message_box "at start-up" "$work/tavro.err"

# Chord Reference is the third page; the chord box is the page's only
# control, and Down chooses the list's first chord.
timeout 10 xdotool windowfocus --sync "$form" || fail "the control form did not take the keyboard"
xdotool key --delay 100 ctrl+Tab ctrl+Tab Tab Down
wait_window 20 "Fretboard" >/dev/null ||
  fail "choosing a chord showed no fretboard (is the chord list empty?); windows: $(window_titles)"
no_message_box "after choosing a chord" "$work/tavro.err"

# File > Exit ends the program normally.
exit_through_menu "$form" 30
[ "$tavro_status" -eq 0 ] || fail "the program ended with status $tavro_status: $(cat "$work/tavro.err")"
if grep -E -q 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/tavro.err"; then
  fail "sanitizer report: $(cat "$work/tavro.err")"
fi
echo "install test: passed (installed under DESTDIR with prefix '$prefix')"
