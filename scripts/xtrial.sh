#!/usr/bin/env bash
# Plays the sample game in a real X window on a virtual display, for trying windowed behaviour by
# hand: Xvfb, the openbox window manager and xdotool for scripted keys and clicks. It installs them
# when missing (root or sudo), builds what playing needs, starts the display as :$KX_XDISPLAY
# (default 77) with the window manager, and runs the player there with the given arguments.
# Drive it from another shell: DISPLAY=:77 xdotool search --name kxplayer key Return
# A picture of the player's window: its own --screenshot N:FILE.png option, as headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
display=":${KX_XDISPLAY:-77}"
need=()
for p in xvfb openbox xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
bash "$root/scripts/setup.sh"
KX_BUILD_TARGETS="kxplayer sample_game" bash "$root/scripts/build.sh"
source "$root/scripts/build-dir.sh"
source "$root/scripts/player-args.sh"
build="$(kx_build_dir "$root")"
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
  sleep 1
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  sleep 1
fi
kx_player_args "$build/app/kxplayer" "$build/games/sample" "$@"
DISPLAY="$display" SDL_VIDEODRIVER=x11 exec "$build/app/kxplayer" "${kx_args[@]}"
