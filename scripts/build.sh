#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KX_BUILD_DIR). Extra arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KX_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S "$root" -B "$build" -DKX_WERROR="$werror" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
