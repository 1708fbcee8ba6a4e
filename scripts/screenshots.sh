#!/usr/bin/env bash
# Builds Tavro if needed and takes the pictures shown in README.md: the
# splash form, the control form's three pages, the fretboard with a chord
# marked, the input waveform window, the Tuner (one string, and all strings
# from a strum), the Chord Finder and About, as PNG files in docs/images/.
#   scripts/screenshots.sh [--scale N] [OUTPUT_DIR]
# --scale N runs the program at QT_SCALE_FACTOR=N (e.g. 2, as on a HiDPI
# screen) and names the pictures hidpi-*.png.
# The program runs on a private X server (Xvfb) and hears a private
# PulseAudio server (tests/fixtures/pulse.sh) into which a 196 Hz tone (G3)
# is played, then a strum and a chord over and over (plucked strings made by
# sox); xdotool presses the keys a user would. Nothing of the desktop
# or sound server you are using is touched. TAVRO_SCREENSHOT_BUILD_DIR
# picks another build folder (default: build, the one scripts/run.sh uses).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
# shellcheck source=lib/private-desktop.sh
source "$source_dir/scripts/lib/private-desktop.sh"
scale=1
if [ "${1:-}" = --scale ]; then
  scale=${2:?--scale needs a factor}
  shift 2
fi
out=${1:-docs/images}
prefix=""
[ "$scale" = 1 ] || prefix=hidpi-
build=${TAVRO_SCREENSHOT_BUILD_DIR:-build}

bash scripts/setup.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target tavro tavro_data tavro_help
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-shots.XXXXXX")
xvfb_pid=""
tavro_pid=""
player_pid=""
cleanup() {
  for pid in "$player_pid" "$tavro_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  bash "$source_dir/tests/fixtures/pulse.sh" stop "$work/pulse" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "screenshots: $*" >&2
  if [ -s "$work/tavro.err" ]; then
    echo "screenshots: the program said:" >&2
    cat "$work/tavro.err" >&2
  fi
  exit 1
}

# Gives window $1 the keyboard and presses the keys $2...
keys() {
  local window=$1
  shift
  timeout 10 xdotool windowfocus --sync "$window" || fail "window $window did not take the keyboard"
  xdotool key --delay 150 "$@"
  sleep 0.5
}

# Clicks window $1 at client point ($2, $3) in logical pixels (times the
# scale on the screen), as a user does.
click() {
  local x y
  x=$(awk -v v="$2" -v s="$scale" 'BEGIN { printf "%d", v * s }')
  y=$(awk -v v="$3" -v s="$scale" 'BEGIN { printf "%d", v * s }')
  xdotool mousemove --window "$1" "$x" "$y" click 1
  sleep 0.5
}

# Waits up to $1 seconds until the program records from the sound server
# ($2 = on) or records nothing ($2 = off): a client's recording stream (the
# server's own remapped source records from the sink for itself, with no
# client).
wait_recording() {
  local deadline=$((SECONDS + $1)) outputs
  while [ "$SECONDS" -lt "$deadline" ]; do
    outputs=$(pactl list short source-outputs 2>/dev/null | awk '$3 != "-"' || true)
    if [ "$2" = on ] && [ -n "$outputs" ]; then return 0; fi
    if [ "$2" = off ] && [ -z "$outputs" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

# Saves window $1 as $2 (a PNG with an 8-bit palette where that is exact).
shoot() {
  xdotool windowraise "$1"
  sleep 0.5
  import -window "$1" "$work/shot.png"
  convert "$work/shot.png" -strip -define png:compression-level=9 "$out/$prefix$2"
  echo "screenshots: $out/$prefix$2"
}

# --- a sound server with a tone playing, and an X server --------------------
bash tests/fixtures/pulse.sh start "$work/pulse" >/dev/null
export XDG_RUNTIME_DIR="$work/pulse"
export PULSE_SERVER="unix:$work/pulse/pulse/native"
sox -n -r 44100 -c 1 -b 16 "$work/g3.wav" synth 120 sine 196 gain -6
# A strum of the six strings of Standard E, 15 ms apart, with the A string
# 15 cents sharp and the B string 12 cents flat; and a C major chord in its
# open shape (C3 E3 G3 C4 E4). Each is 2.5 s long, repeated for a minute.
sox -n -r 44100 -c 6 -b 16 "$work/strum6.wav" synth 2.5 pluck 82.41 pluck 111.0 pluck 146.83 pluck 196.0 \
  pluck 245.2 pluck 329.63 delay 0 0.015 0.03 0.045 0.06 0.075
sox "$work/strum6.wav" "$work/strum.wav" remix - gain -6 repeat 24
sox -n -r 44100 -c 5 -b 16 "$work/chord5.wav" synth 2.5 pluck 130.81 pluck 164.81 pluck 196.0 pluck 261.63 \
  pluck 329.63 delay 0 0.02 0.04 0.06 0.08
sox "$work/chord5.wav" "$work/chord.wav" remix - gain -6 repeat 24
# Plays $1 into the sound server in place of what played before.
play() {
  if [ -n "$player_pid" ]; then
    kill "$player_pid" 2>/dev/null || true
    wait "$player_pid" 2>/dev/null || true
  fi
  paplay --device=tavro_sink "$1" &
  player_pid=$!
}
play "$work/g3.wav"

# A screen that holds the windows at their places at the scale.
start_private_desktop "$work" "$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1024 * s, 768 * s }')"

# --- the program, in a copy of its data folder --------------------------------
# The chord list is a FIFO there: the program reads it while the splash
# form is on the screen, so the splash form stays until the list is written.
cp -r "$build/share/tavro" "$work/data"
rm "$work/data/Chordlst.dat"
mkfifo "$work/data/Chordlst.dat"
(cd "$work/data" && QT_SCALE_FACTOR=$scale exec "$build/app/tavro") >"$work/tavro.out" 2>"$work/tavro.err" &
tavro_pid=$!
splash=$(wait_window 30 "SplashForm") || fail "the splash form did not appear"
# Shot once its picture is on the screen (more than one colour).
deadline=$((SECONDS + 20))
until [ "$(import -window "$splash" -format %k info: 2>/dev/null || echo 0)" -gt 1 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the splash form was not painted"
  sleep 0.2
done
shoot "$splash" splash.png
timeout 30 sh -c 'cat "$1" >"$2"' sh "$build/share/tavro/Chordlst.dat" "$work/data/Chordlst.dat" ||
  fail "the program did not read the chord list"
# The file again, as installed: the Chord Finder reads it when it opens.
rm "$work/data/Chordlst.dat"
cp "$build/share/tavro/Chordlst.dat" "$work/data/Chordlst.dat"
form=$(wait_window 30 "Control Form") || fail "the control form did not appear"

# Note Sampler: sampling the tone with writing on, and View > Show Input.
keys "$form" alt+s alt+w
wait_recording 10 on || fail "sampling did not start"
keys "$form" alt+f Right s
input=$(wait_window 30 "Audio Input") || fail "the input window did not appear"
sleep 3
shoot "$form" note-sampler.png
shoot "$input" show-input.png
# Sampling off: the Sample button reads "STOP", which has no access key, so
# it is clicked, at its centre: (8, 56) and 75 x 21 within the page, which
# starts below the menu bar (18 pixels) and the tabs (25) of the 291-pixel
# wide client area this bare X server gives the form. At another scale the
# point is scaled with the form; the menu bar and tabs in Tahoma (for "MS
# Sans Serif") are a few logical pixels lower there, and it stays on the
# button (sampling stops, as checked next).
click "$form" 45 109
wait_recording 10 off || fail "sampling did not stop"

# View > Tuner (Ctrl+T) on the same tone, with the tuning Standard E (one
# Down from Chromatic in the tuning list): G3 is its fourth string. Esc
# closes it and the form gets the keyboard back on its page.
keys "$form" ctrl+t
tuner=$(wait_window 30 "Tuner") || fail "the Tuner did not appear"
keys "$tuner" alt+u Down
sleep 2
shoot "$tuner" tuner.png
# Mode "All strings" (one Down from "One string") on the strum: each string
# shows its reading of the last strum. Then back to one string.
play "$work/strum.wav"
keys "$tuner" alt+m Down
sleep 6
shoot "$tuner" tuner-strum.png
keys "$tuner" alt+m Up
keys "$tuner" Escape
sleep 1

# View > Chord Finder (Ctrl+Shift+K) on the chord; Esc closes it.
play "$work/chord.wav"
keys "$form" ctrl+shift+k
finder=$(wait_window 30 "Chord Finder") || fail "the Chord Finder did not appear (windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" " "); keyboard in: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
sleep 6
shoot "$finder" chord-finder.png
keys "$finder" Escape
play "$work/g3.wav"

# Media Player, then Chord Reference. The keyboard is on a page since the
# click on Sample, so each page change puts it on the new page's first
# control: the chord box, where Down picks the first chord (C), which
# brings the fretboard to the front with the chord marked.
keys "$form" ctrl+Tab
shoot "$form" media-player.png
keys "$form" ctrl+Tab Down
fretboard=$(wait_window 30 "Fretboard") || fail "the fretboard did not appear"
shoot "$form" chord-reference.png
shoot "$fretboard" fretboard.png

# Help > About; Enter closes it.
keys "$form" alt+h a
about=$(wait_window 30 "About") || fail "the About box did not appear"
shoot "$about" about.png
keys "$about" Return

# File > Exit.
keys "$form" alt+f x
deadline=$((SECONDS + 20))
while kill -0 "$tavro_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
ls -l "$out"
