#!/usr/bin/env bash
# Installs what is missing for playing, builds only what playing needs (kxplayer and the sample game,
# no tests or benchmarks) and starts build/app/kxplayer (build-ci/ when CI=true, or $KX_BUILD_DIR). Arguments
# go to kxplayer; without a game folder among them it plays the sample game that the build writes.
set -euo pipefail
# A window needs a display: without one named, the player's own line is said at once, before
# anything is installed or built, where SDL_VIDEODRIVER names no driver or only X11 and Wayland (in
# any case, as SDL matches names), which need one. Other drivers are left for the player to try.
# --headless needs none, and --help and --version open no window.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  needs_display=1
  for arg in "$@"; do
    case "$arg" in
      --headless | --help | --version) needs_display=0 ;;
    esac
  done
  asked="${SDL_VIDEODRIVER:-}"
  if [ -n "$asked" ]; then
    # SDL skips the empty names of its comma-separated list.
    named=0
    rest="$asked,"
    while [ -n "$rest" ]; do
      name="${rest%%,*}"
      rest="${rest#*,}"
      case "${name,,}" in
        "") ;;
        x11 | wayland) named=1 ;;
        *) needs_display=0 ;;
      esac
    done
    [ "$named" = 1 ] || needs_display=0
  fi
  if [ "$needs_display" = 1 ]; then
    if [ -z "$asked" ]; then
      echo "kxplayer: no display found (DISPLAY and WAYLAND_DISPLAY are unset): set DISPLAY to play in a" \
        "window, or pass --headless to play without one" >&2
    else
      echo "kxplayer: no display found for SDL_VIDEODRIVER=$asked (DISPLAY and WAYLAND_DISPLAY are unset):" \
        "set DISPLAY or WAYLAND_DISPLAY to play in a window, or pass --headless to play without one" >&2
    fi
    exit 2
  fi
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
