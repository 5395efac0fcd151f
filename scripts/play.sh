#!/usr/bin/env bash
# Installs what is missing, builds only what playing needs (kxplayer and the sample game, no tests or
# benchmarks) and starts build/app/kxplayer (build-ci/ when CI=true, or $KX_BUILD_DIR). Arguments
# go to kxplayer; without a game folder among them it plays the sample game that the build writes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-dir.sh"
source "$root/scripts/player-args.sh"
build="$(kx_build_dir "$root")"
bash "$root/scripts/setup.sh"
KX_BUILD_TARGETS="kxplayer sample_game" bash "$root/scripts/build.sh"
kx_player_args "$build/app/kxplayer" "$build/games/sample" "$@"
exec "$build/app/kxplayer" "${kx_args[@]}"
