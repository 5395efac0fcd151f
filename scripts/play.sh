#!/usr/bin/env bash
# Installs what is missing, builds, and starts kxplayer. Arguments go to kxplayer; without a game
# folder among them it plays the sample game that the build writes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KX_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
has_game=0
expect_value=0
for arg in "$@"; do
  if [ "$expect_value" = 1 ]; then expect_value=0; continue; fi
  case "$arg" in
    --frames|--screenshot|--input) expect_value=1 ;;
    -*) ;;
    *) has_game=1 ;;
  esac
done
if [ "$has_game" = 0 ]; then
  set -- "$@" "$build/games/sample"
fi
exec "$build/app/kxplayer" "$@"
