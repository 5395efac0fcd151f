#!/usr/bin/env bash
# Plays the sample game in a real X window on a virtual display, for trying windowed behaviour by
# hand: Xvfb, the openbox window manager and xdotool for scripted keys and clicks. It installs them
# when missing (root or sudo), builds what playing needs, starts the display as :$KX_XDISPLAY
# (default 77) with the window manager, and runs the player there with the given arguments.
# Drive it from another shell: DISPLAY=:77 xdotool search --name kxplayer key Return
# A picture of the player's window: its own --screenshot N:FILE.png option, as headless.
# When the player exits (or this script is stopped by SIGTERM, SIGINT or SIGHUP, which end the
# player first), it stops the Xvfb and openbox it started; a display already running under that
# number is used and left running, unless it refuses this user or no server answers on its socket:
# the script then says so, naming the process that holds the display, and exits 1 before it builds.
# The exit status is otherwise the player's. What the installs and the build
# print goes to standard error: standard output is the player's alone.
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

# What this script started, in order; stopped last first when it exits, however it exits.
started=()
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
}
trap stop_started EXIT
if [ ! -e "$socket" ]; then
  Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
  started+=($!)
  # The display is up once its socket is there (at most 10 s).
  for _ in $(seq 100); do
    [ -e "$socket" ] && break
    if ! kill -0 "${started[0]}" 2>/dev/null; then
      echo "xtrial: Xvfb could not start display $display" >&2
      exit 1
    fi
    sleep 0.1
  done
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  started+=($!)
  sleep 1
fi

# A server with no sound output (no sound card, no sound server, no ALSA configuration, no user's
# OpenAL configuration: Debian's own /etc/openal/alsoft.conf only comments the defaults) would have OpenAL print its failed ALSA probes on every start: the player plays on OpenAL's
# null device there, unless ALSOFT_DRIVERS or ALSOFT_CONF says what to use.
no_sound_output() {
  local run="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}" config="${XDG_CONFIG_HOME:-$HOME/.config}" place
  if [ -n "${ALSOFT_DRIVERS:-}" ] || [ -n "${ALSOFT_CONF:-}" ] || [ -n "${PULSE_SERVER:-}" ] ||
    compgen -G '/dev/snd/pcm*' >/dev/null; then
    return 1
  fi
  for place in "$run/pulse/native" "$run/pipewire-0" /etc/asound.conf "$HOME/.asoundrc" \
    "$HOME/.alsoftrc" "$config/alsoft.conf"; do
    [ -e "$place" ] && return 1
  done
  return 0
}
if no_sound_output; then
  export ALSOFT_DRIVERS=null
fi

DISPLAY="$display" SDL_VIDEODRIVER=x11 "$build/app/kxplayer" "${kx_args[@]}" &
player=$!
# A stop asked of this script ends the player its own orderly way (saving the progress) first.
trap 'kill -TERM "$player" 2>/dev/null || true' TERM INT HUP
status=0
while :; do
  if wait "$player"; then status=0; else status=$?; fi
  # A wait cut short by a signal returns while the player still runs.
  kill -0 "$player" 2>/dev/null || break
done
exit "$status"
