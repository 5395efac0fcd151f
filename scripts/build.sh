#!/usr/bin/env bash
# Configures and builds the project. Extra arguments go to cmake's configure step; KX_BUILD_TARGETS
# (names separated by spaces) builds only those targets, everything by default.
# Each configuration has a folder of its own, so that switching between them never rebuilds the
# whole tree: build/ for the everyday one, build-ci/ for CI=true (warnings as errors, line tables
# only, quick test code); $KX_BUILD_DIR replaces either.
# A new build folder uses Ninja when it is installed; an existing one keeps the generator it has.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KX_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
werror=OFF
ci=()
if [ "${CI:-}" = "true" ]; then
  werror=ON
  # CI needs line tables for stack traces, not full debug information: about a quarter less compile
  # time; the tests' and benchmarks' own code is compiled without optimisation, about a third less
  # for those files.
  ci=(-DKX_LINE_TABLES_ONLY=ON -DKX_QUICK_TESTS=ON)
fi
source "$root/scripts/build-dir.sh"
build="$(kx_build_dir "$root")"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DKX_WERROR="$werror" "${ci[@]}" "$@" >/dev/null
targets=()
for target in ${KX_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "$jobs" "${targets[@]}"
