#!/usr/bin/env bash
# Installs what is missing, builds, and starts kxplayer. Arguments go to kxplayer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "${KX_BUILD_DIR:-$root/build}/app/kxplayer" "$@"
