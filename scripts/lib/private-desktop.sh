# Shell functions for running Tavro on a private X server (Xvfb), shared by
# scripts/screenshots.sh, the install test and the package test. Source it; the caller defines
# fail MESSAGE, sets tavro_pid once the program runs, and kills xvfb_pid
# when it is done.

# Starts Xvfb on a free display (it picks one and writes the number to a
# file) with a screen of SIZE pixels (default 1024x768) and points DISPLAY
# at it; gives the program a private home under WORK, so Qt's settings and
# the help collection stay out of the user's.
#   start_private_desktop WORK [SIZE]
start_private_desktop() {
  local work=$1 size=${2:-1024x768} deadline
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  deadline=$((SECONDS + 20))
  while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  export HOME="$work/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$HOME"
}

# Prints the id of the visible window titled TITLE once it is there; fails
# after SECONDS, or at once when the program (tavro_pid) has ended.
#   wait_window SECONDS TITLE
wait_window() {
  local seconds=$1 title=$2 id
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    if [ -n "${tavro_pid:-}" ] && ! kill -0 "$tavro_pid" 2>/dev/null; then return 1; fi
    sleep 0.2
  done
  return 1
}

# The titles of the visible windows on the private X server, joined by |,
# for messages.
window_titles() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\(.*\)": .*/\1/p' | tr '\n' '|'
}

# Fails when a message box of the program is open: an error, a warning or
# the default error box. WHEN names the moment, LOG is the program's
# standard error (both for the message).
#   no_message_box WHEN LOG
no_message_box() {
  local boxes
  boxes=$(xdotool search --onlyvisible --name '^(Error|Warning|Tavro for Windows)$' 2>/dev/null || true)
  [ -z "$boxes" ] || fail "a message box is open ($1); windows: $(window_titles); program said: $(cat "$2")"
}

# Ends the program (tavro_pid) through File > Exit on its control form FORM
# and sets tavro_status to its exit status; fails when it is still running
# after SECONDS.
#   exit_through_menu FORM SECONDS
exit_through_menu() {
  local form=$1 seconds=$2 deadline
  timeout 10 xdotool windowfocus --sync "$form" || fail "the control form did not take the keyboard"
  xdotool key --delay 200 alt+f x
  deadline=$((SECONDS + seconds))
  while kill -0 "$tavro_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  kill -0 "$tavro_pid" 2>/dev/null && fail "File > Exit did not end the program within $seconds s"
  tavro_status=0
  wait "$tavro_pid" || tavro_status=$?
  tavro_pid=""
}

# Ends what start_private_desktop and the caller started: the program
# (tavro_pid, killed outright: a test that gets here has failed or is done)
# and the X server (xvfb_pid). Safe to call twice; for the caller's EXIT trap.
stop_private_desktop() {
  if [ -n "${tavro_pid:-}" ] && kill -0 "$tavro_pid" 2>/dev/null; then
    kill -KILL "$tavro_pid" 2>/dev/null || true
    wait "$tavro_pid" 2>/dev/null || true
  fi
  tavro_pid=""
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}
