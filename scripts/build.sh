#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KX_BUILD_DIR). Extra arguments go to cmake's configure step.
# A new build folder uses Ninja when it is installed; an existing one keeps the generator it has.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KX_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
werror=OFF
ci=()
if [ "${CI:-}" = "true" ]; then
  werror=ON
  # CI needs line tables for stack traces, not full debug information: about a quarter less compile
  # time; the tests' own code is compiled without optimisation, about a third less for those files.
  ci=(-DKX_LINE_TABLES_ONLY=ON -DKX_QUICK_TESTS=ON)
fi
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DKX_WERROR="$werror" "${ci[@]}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
