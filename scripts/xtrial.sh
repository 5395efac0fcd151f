#!/usr/bin/env bash
# Plays a game (the sample without a game folder) in a real X window on a virtual display, for
# trying windowed behaviour by hand: Xvfb, the openbox window manager and xdotool for scripted keys
# and clicks. It installs them when missing (root or sudo), builds what playing needs, starts the
# display as :$KX_XDISPLAY (default 77) with the window manager, and runs the player there with the
# given arguments. What the installs and the build print goes to standard error: standard output is
# the player's alone.
# Driving it, a display already running, how it stops (Ctrl-C, Ctrl-Z, a closed terminal) and its
# exit status: docs/building.md, "A real X window: xtrial.sh".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
display=":${KX_XDISPLAY:-77}"
socket="/tmp/.X11-unix/X${display#:}"
lock="/tmp/.X${display#:}-lock"
bash "$root/scripts/setup.sh" xvfb openbox xdotool >&2

# The process that holds the display's lock file, as "process PID (COMMAND, user USER)"; empty when
# none runs.
display_holder() {
  local pid
  pid="$(tr -dc '0-9' 2>/dev/null <"$lock")" || return 0
  if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ]; then
    printf 'process %s (%s, user %s)' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ $//')" \
      "$(stat -c %U "/proc/$pid")"
  fi
}
# A display already running under that number is played on only when it lets this user in: one that
# refuses (another user's server, one with its own authorisation) or a socket no server answers is
# said at once, and nothing is built or started.
if [ -e "$socket" ]; then
  if ! refusal="$(DISPLAY="$display" xdotool getdisplaygeometry 2>&1 >/dev/null)"; then
    holder="$(display_holder)"
    reason="$(sed -n '/./{p;q}' <<<"$refusal")"
    if [ -n "$holder" ]; then
      echo "xtrial: display $display is taken by $holder, which refuses this user ($reason):" \
        "choose another number with KX_XDISPLAY" >&2
    else
      echo "xtrial: display $display has a socket ($socket) but no server answers there:" \
        "choose another number with KX_XDISPLAY" >&2
    fi
    exit 1
  fi
elif [ -e "$lock" ] && [ -n "$(display_holder)" ]; then
  echo "xtrial: display $display is taken by $(display_holder), which has no socket in" \
    "/tmp/.X11-unix: choose another number with KX_XDISPLAY" >&2
  exit 1
fi
source "$root/scripts/build-dir.sh"
source "$root/scripts/player-args.sh"
build="$(kx_build_dir "$root")"
kx_play_options "$build"
KX_BUILD_TARGETS="kxplayer sample_game" bash "$root/scripts/build.sh" "${kx_options[@]}" >&2
kx_player_args "$build/app/kxplayer" "$build/games/sample" "$@"

# How long a process this script ends is given after its SIGTERM before it is killed (SIGKILL).
stop_seconds=5
# The waits below use only the shell's builtins and its clock: a second SIGHUP or SIGINT to the
# group ends a sleep or cat of theirs early, which must neither shorten nor skip a wait.
# Whether PID still runs: a process that has exited but is not yet waited for does not.
running() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat="${stat##*) }"
  [ "${stat:0:1}" != Z ]
}
# Waits at least stop_seconds (and at most one more) for PID to end; false when it still runs then.
ends_in_time() {
  local end=$((SECONDS + stop_seconds + 1))
  while running "$1"; do
    ((SECONDS < end)) || return 1
    sleep 0.05 || true
  done
}
# Ends PID, a child of this script: SIGTERM, then SIGKILL when it outlasts the wait; then waits for it.
end_child() {
  kill -TERM "$1" 2>/dev/null || true
  ends_in_time "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# What this script started, in order; stopped last first when it exits, however it exits. A display
# whose server had to be killed keeps its lock file and socket: they are removed with it.
xvfb=""
started=()
stop_started() {
  set +e
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    end_child "${started[i]}"
  done
  local holder=""
  read -r holder 2>/dev/null <"$lock"
  if [ -n "$xvfb" ] && [ "$holder" = "$xvfb" ]; then
    rm -f "$lock" "$socket"
  fi
}
trap stop_started EXIT
# A stop asked of this script (a terminal's Ctrl-C or Ctrl-\ and its closing send theirs to the
# whole foreground process group) ends the player its orderly way: one SIGTERM, never a second, which
# could come after the player has given its signal handlers back and cut its save short. A stop that
# comes before the player starts keeps it from starting.
# stopped_status is the script's own when it stops before the player starts: 128 + the signal's number.
stopped_status=""
player=""
player_told=0
stop() {
  [ -n "$stopped_status" ] || stopped_status=$((128 + $1))
  if [ -n "$player" ] && [ "$player_told" = 0 ]; then
    player_told=1
    kill -TERM "$player" 2>/dev/null || true
  fi
}
trap 'stop 1' HUP
trap 'stop 2' INT
trap 'stop 3' QUIT
trap 'stop 15' TERM
if [ ! -e "$socket" ]; then
  # Apart from the terminal's process group: its signals reach the player through this script only,
  # and the display stays up under the player until it has exited. A job of a script leads no
  # process group, so setsid makes the new session in place and $! is the server's own id.
  # An X server started with SIGUSR1 ignored sends SIGUSR1 to its parent once it takes connections
  # (and again after each of its resets, which this trap takes too): the display is up then, however
  # long a busy machine takes. Only the server's end or a stop ends the wait sooner.
  xvfb_ready=""
  trap 'xvfb_ready=1' USR1
  (
    trap '' USR1
    exec setsid Xvfb "$display" -screen 0 1600x1000x24 </dev/null >/dev/null 2>&1
  ) &
  xvfb=$!
  started+=("$xvfb")
  while [ -z "$xvfb_ready" ]; do
    [ -z "$stopped_status" ] || exit "$stopped_status"
    if ! running "$xvfb"; then
      echo "xtrial: Xvfb could not start display $display" >&2
      exit 1
    fi
    sleep 0.05
  done
  # The window manager has taken the display once it says how many desktops there are; one that
  # ends first (it found no display to manage) leaves the player without it.
  DISPLAY="$display" setsid openbox </dev/null >/dev/null 2>&1 &
  manager=$!
  started+=("$manager")
  until DISPLAY="$display" xdotool get_num_desktops >/dev/null 2>&1; do
    [ -z "$stopped_status" ] || exit "$stopped_status"
    running "$manager" || break
    sleep 0.05
  done
fi
[ -z "$stopped_status" ] || exit "$stopped_status"

# The player ignores the terminal's SIGINT, SIGQUIT and SIGHUP here: this script turns each into one
# orderly SIGTERM, Ctrl-\ too, which would end the player at once, unsaved. It ignores
# SIGPIPE too, so that a reader of its output that the same Ctrl-C ended (xtrial.sh | tee) does not
# end it unsaved as it logs its way out.
(
  trap '' INT QUIT HUP PIPE
  DISPLAY="$display" SDL_VIDEODRIVER=x11 exec "$build/app/kxplayer" "${kx_args[@]}"
) &
player=$!
[ -z "$stopped_status" ] || stop 0
status=0
while :; do
  # After a stop the player has stop_seconds to end before it is killed.
  if [ -n "$stopped_status" ] && ! ends_in_time "$player"; then
    kill -KILL "$player" 2>/dev/null || true
  fi
  if wait "$player"; then status=0; else status=$?; fi
  # A wait cut short by a signal returns while the player still runs.
  kill -0 "$player" 2>/dev/null || break
done
exit "$status"
