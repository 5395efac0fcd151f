#!/usr/bin/env bash
# Installs what is missing for playing, builds only what playing needs (kxplayer and the sample game,
# no tests or benchmarks) and starts build/app/kxplayer (build-ci/ when CI=true, or $KX_BUILD_DIR). Arguments
# go to kxplayer; without a game folder among them it plays the sample game that the build writes.
set -euo pipefail
# A window run that the player would refuse is refused at once, with the player's own line, before
# anything is installed or built, wherever the script can tell without SDL:
# - no display is named and SDL_VIDEODRIVER is unset or empty;
# - SDL_VIDEODRIVER lists only empty names (SDL skips them), or each driver it names surely lacks
#   what it reads here: x11, DISPLAY (unset or empty, or a local display ":N" whose socket is
#   neither /tmp/.X11-unix/XN nor listed in /proc/net/unix); wayland, its socket (WAYLAND_DISPLAY,
#   "wayland-0" when unset, in XDG_RUNTIME_DIR unless absolute: no socket there, or no absolute
#   XDG_RUNTIME_DIR to find it in); KMSDRM, a card (no /dev/dri/card*); dummy and evdev draw no
#   OpenGL; a name with other characters than letters and digits is no driver SDL has.
# The player judges the rest, having asked SDL: a name of letters and digits it may or may not have
# (offscreen plays), a socket that exists with nobody serving, another host's display, a card without
# a screen, or a line its log would escape. This assumes SDL's own build of these drivers (Debian's).
# --headless, --help and --version open no window.
kx_window_refusal() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      --headless | --help | --version) return 0 ;;
    esac
  done
  local LC_ALL=C asked="${SDL_VIDEODRIVER:-}"
  if [ -z "$asked" ]; then
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || echo "kxplayer: no display found (DISPLAY and WAYLAND_DISPLAY are" \
      "unset): set DISPLAY to play in a window, or pass --headless to play without one"
    return 0
  fi
  local rest="$asked," name key seen="," lacks="" remedies="" lack remedy
  while [ -n "$rest" ]; do
    name="${rest%%,*}"
    rest="${rest#*,}"
    key="${name,,}"
    case "$key" in
      "" | *[!a-z0-9]*) key="?$name" ;;
    esac
    if [ -z "$name" ] || [[ $seen == *",$key,"* ]]; then
      continue
    fi
    seen="$seen$key,"
    lack="$(kx_driver_lack "$name")" || return 0
    remedy="${lack##*|}"
    lacks="${lacks:+$lacks; }${lack%|*}"
    if [ -n "$remedy" ] && [[ $remedies != *"$remedy"* ]]; then
      remedies="$remedies$remedy, or "
    fi
  done
  local line
  if [ -z "$lacks" ]; then
    line="kxplayer: SDL_VIDEODRIVER=\"$asked\" names no video driver: change SDL_VIDEODRIVER or unset it, to play"
  else
    line="kxplayer: SDL_VIDEODRIVER=\"$asked\" opens no window ($lacks): ${remedies}change SDL_VIDEODRIVER or unset"
    line="$line it, to play"
  fi
  line="$line in a window; or unset it and pass --headless to play without one"
  # The player's log escapes controls, backslashes and other bytes: such a line is the player's to say.
  case "$line" in
    *[![:print:]]* | *\\*) return 0 ;;
  esac
  echo "$line"
}
# What the driver named (as written) surely lacks here, as "LACK|REMEDY" in the player's words;
# fails where the player is to judge it.
kx_driver_lack() {
  local name="$1" LC_ALL=C
  case "${name,,}" in
    x11)
      if [ -z "${DISPLAY:-}" ]; then
        echo "$name cannot open an X display: DISPLAY, which names it, is ${DISPLAY+empty}${DISPLAY-unset}|set" \
          "DISPLAY to a running X display"
        return 0
      fi
      local host="${DISPLAY%%:*}" number="${DISPLAY#*:}"
      number="${number%%.*}"
      [[ $DISPLAY == *:* && ($host == "" || $host == unix) && $number =~ ^[0-9]+$ ]] || return 1
      local socket="/tmp/.X11-unix/X$number"
      [ ! -S "$socket" ] && ! grep -q " @$socket\$" /proc/net/unix 2>/dev/null || return 1
      echo "$name cannot open the X display \"$DISPLAY\" named by DISPLAY: no X server listens at $socket|name a" \
        "running X display in DISPLAY"
      ;;
    wayland)
      local display="${WAYLAND_DISPLAY-wayland-0}" which socket
      which="the default Wayland display \"$display\""
      [ -z "${WAYLAND_DISPLAY+set}" ] || which="the Wayland display \"$display\" named by WAYLAND_DISPLAY"
      socket="$display"
      if [[ $display != /* ]]; then
        if [[ ${XDG_RUNTIME_DIR-} != /* ]]; then
          echo "$name cannot find $which: XDG_RUNTIME_DIR, the folder of its socket, is" \
            "$([ -n "${XDG_RUNTIME_DIR+set}" ] && echo no absolute path || echo unset)|set XDG_RUNTIME_DIR to the" \
            "folder of a running Wayland compositor's socket"
          return 0
        fi
        socket="$XDG_RUNTIME_DIR/$display"
      fi
      [ ! -S "$socket" ] || return 1
      echo "$name cannot open $which: no Wayland compositor listens at $socket|name a running Wayland compositor" \
        "in WAYLAND_DISPLAY"
      ;;
    kmsdrm)
      compgen -G "/dev/dri/card*" > /dev/null && return 1
      echo "$name finds no graphics card under /dev/dri|"
      ;;
    dummy | evdev) echo "$name draws no OpenGL|" ;;
    *[!a-z0-9]*) echo "\"$name\" is no video driver SDL has|" ;;
    *) return 1 ;;
  esac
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
