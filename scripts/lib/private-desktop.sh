# Shell functions for running Tavro on a private X server (Xvfb), shared by
# scripts/screenshots.sh and the install test. Source it; the caller defines
# fail MESSAGE, sets tavro_pid once the program runs, and kills xvfb_pid
# when it is done.

# Starts Xvfb on a free display (it picks one and writes the number to a
# file) and points DISPLAY at it; gives the program a private home under
# WORK, so Qt's settings and the help collection stay out of the user's.
#   start_private_desktop WORK
start_private_desktop() {
  local work=$1 deadline
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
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
