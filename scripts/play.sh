#!/usr/bin/env bash
# Installs what is missing, builds only what playing needs (kxplayer and the sample game, no tests or
# benchmarks) and starts build/app/kxplayer (build-ci/ when CI=true, or $KX_BUILD_DIR). Arguments
# go to kxplayer; without a game folder among them it plays the sample game that the build writes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
default_build="$root/build"
if [ "${CI:-}" = "true" ]; then
  default_build="$root/build-ci"
fi
build="${KX_BUILD_DIR:-$default_build}"
bash "$root/scripts/setup.sh"
KX_BUILD_TARGETS="kxplayer sample_game" bash "$root/scripts/build.sh"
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
