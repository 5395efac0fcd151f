#!/usr/bin/env bash
# Configures and builds the project. Extra arguments go to cmake's configure step; KX_BUILD_TARGETS
# (names separated by spaces) builds only those targets, everything by default.
# Each configuration has a folder of its own, so that switching between them never rebuilds the
# whole tree: build/ for the everyday one, build-ci/ for CI=true (warnings as errors, no debug
# information, quick test code, larger unity batches); $KX_BUILD_DIR replaces either. Compilers and
# the linker run with huge-page heaps where the system allows (build-dir.sh, kx_build_tunables).
# A new build folder uses Ninja when it is installed; an existing one keeps the generator it has.
# The configure step runs only for a new folder or when its options differ from the last ones
# (kept in the folder's "kx-configure-options"); `cmake --build` configures again by itself when a
# CMakeLists.txt changes or a source file is added. Everything it prints goes to standard error.
set -euo pipefail
exec >&2
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KX_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
werror=OFF
ci=()
if [ "${CI:-}" = "true" ]; then
  werror=ON
  # Nothing in CI reads debug information (gtest names the file and line of a failure itself), so
  # none is written: cheaper compiles and much cheaper links. The everyday build keeps its debug
  # information. The tests' and benchmarks' own code is compiled without optimisation, about a
  # third less for those files, and by clang, which compiles them in about half gcc's time (the
  # libraries and the player keep gcc, the users' compiler). The libraries compile in batches of 32
  # files, as the fuzz build's do: about a fifth less compile time for them than batches of 8, which
  # the everyday build keeps for its many cores and small rebuilds.
  ci=(-DKX_DEBUG_INFO=none -DKX_QUICK_TESTS=ON -DKX_TEST_COMPILER=clang++ -DKX_UNITY_BATCH=32)
fi
source "$root/scripts/build-dir.sh"
GLIBC_TUNABLES="$(kx_build_tunables)"
export GLIBC_TUNABLES
build="$(kx_build_dir "$root")"
options=(-DKX_WERROR="$werror" "${ci[@]}" "$@")
stamp="$build/kx-configure-options"
wanted="$(printf '%s\n' "$root" "${options[@]}")"
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  # A configure step that fails leaves no record, so the next run tries again.
  rm -f "$stamp"
  cmake -S "$root" -B "$build" "${generator[@]}" "${options[@]}" >/dev/null
  printf '%s\n' "$wanted" >"$stamp"
fi
targets=()
for target in ${KX_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "$jobs" "${targets[@]}"
