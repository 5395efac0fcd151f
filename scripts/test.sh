#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets briefly, then every test through ctest.
# The build folder is build/, or build-ci/ when CI=true; $KX_BUILD_DIR replaces it (build-dir.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/fuzz.sh"
source "$root/scripts/build-dir.sh"
cd "$(kx_build_dir "$root")"
ctest --output-on-failure --no-label-summary -j "$(nproc 2>/dev/null || echo 2)" --timeout 300
