#!/usr/bin/env bash
# Installs what is missing for playing, builds only what playing needs (kxplayer and the sample game,
# no tests or benchmarks) and starts build/app/kxplayer (build-ci/ when CI=true, or $KX_BUILD_DIR). Arguments
# go to kxplayer; without a game folder among them it plays the sample game that the build writes.
set -euo pipefail
# A window run that the player would refuse is refused at once, with the player's own line, before
# anything is installed or built, wherever the script can tell without SDL:
# - no display is named, and SDL_VIDEODRIVER names no driver, or only X11 and Wayland (in any case,
#   as SDL matches names), which need one;
# - SDL_VIDEODRIVER lists only empty names (SDL skips them), or the first name on it that is not X11
#   or Wayland is no driver (SDL's names are letters and digits, matched whole: " x11" is none),
#   and no display is named or no window driver comes before it.
# Other names are the player's to try. --headless, --help and --version open no window.
kx_window_refusal() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      --headless | --help | --version) return 0 ;;
    esac
  done
  local displays="" asked="${SDL_VIDEODRIVER:-}"
  [ -z "${DISPLAY:-}" ] || displays="the X display \"$DISPLAY\" named by DISPLAY"
  [ -z "${WAYLAND_DISPLAY:-}" ] ||
    displays="${displays:+$displays and }the Wayland display \"$WAYLAND_DISPLAY\" named by WAYLAND_DISPLAY"
  if [ -z "$asked" ]; then
    [ -n "$displays" ] || echo "kxplayer: no display found (DISPLAY and WAYLAND_DISPLAY are unset): set DISPLAY" \
      "to play in a window, or pass --headless to play without one"
    return 0
  fi
  local rest="$asked," name windows=0 unknown=""
  while [ -n "$rest" ]; do
    name="${rest%%,*}"
    rest="${rest#*,}"
    case "${name,,}" in
      "") ;;
      x11 | wayland) windows=$((windows + 1)) ;;
      *[!a-z0-9]*)
        unknown="$name"
        break
        ;;
      *) return 0 ;;
    esac
  done
  # The window drivers before an unknown name, or alone, may start where a display is named.
  local why=""
  if [ -n "$displays" ] && [ "$windows" != 0 ]; then
    return 0
  elif [ -n "$unknown" ]; then
    why="names \"$unknown\", which is no video driver SDL has"
  elif [ "$windows" = 0 ]; then
    why="names no video driver"
  else
    echo "kxplayer: no display found for SDL_VIDEODRIVER=$asked (DISPLAY and WAYLAND_DISPLAY are unset): set" \
      "DISPLAY or WAYLAND_DISPLAY to play in a window, or unset SDL_VIDEODRIVER and pass --headless to play" \
      "without one"
    return 0
  fi
  echo "kxplayer: SDL_VIDEODRIVER=\"$asked\" $why (${displays:-DISPLAY and WAYLAND_DISPLAY are unset}): name" \
    "drivers that open a window there, such as x11 or wayland, or unset it, to play in a window; or unset it" \
    "and pass --headless to play without one"
}
refusal="$(kx_window_refusal "$@")"
if [ -n "$refusal" ]; then
  echo "$refusal" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-dir.sh"
source "$root/scripts/player-args.sh"
build="$(kx_build_dir "$root")"
bash "$root/scripts/setup.sh"
kx_play_options "$build"
KX_BUILD_TARGETS="kxplayer sample_game" bash "$root/scripts/build.sh" "${kx_options[@]}"
kx_player_args "$build/app/kxplayer" "$build/games/sample" "$@"
exec "$build/app/kxplayer" "${kx_args[@]}"
