#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (build-fuzz-ci/ when CI=true, or
# $KX_FUZZ_BUILD_DIR), writes their seed corpora with the fixture
# writers (kx-fuzz-seeds) and runs each target briefly from its seeds, with its dictionary when the
# format has one (KX_FUZZ_SECONDS each, 20 by default; KX_FUZZ_JOBS build jobs, all cores by default;
# KX_FUZZ_PARALLEL targets run at once, one per core up to 4 by default). A finding fails the script.
# The first argument picks one half: "build" only builds, "run" only runs what is built (test.sh
# builds beside the main build and runs once that is done); both by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
step="${1:-all}"
case "$step" in
  all | build | run) ;;
  *)
    echo "fuzz: unknown step $step (build, run or none for both)"
    exit 1
    ;;
esac
# CI's fuzz build has a folder of its own, apart from the everyday one, as the main build has.
default_build="$root/build-fuzz"
ci=()
if [ "${CI:-}" = "true" ]; then
  default_build="$root/build-fuzz-ci"
  # CI builds beside the main build on as few as 2 cores and runs each target for seconds only: it
  # optimises at -O1, the usual level for sanitizer builds that fuzz (about 30% less compile time than
  # -O2), in fewer, larger batches (about 7% less); the everyday build keeps -O2 and batches of 8,
  # which share many cores better.
  # Its undefined-behaviour checks are those AddressSanitizer has no part of (arithmetic, loaded values,
  # bounds, alignment, control flow): the pointer and type checks besides (null, object size, pointer
  # overflow, vptr, function, nonnull) cost about 40% of its compile time.
  ci=(-DKX_UNITY_BATCH=32 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
    "-DKX_FUZZ_UB_CHECKS=signed-integer-overflow,shift,integer-divide-by-zero,float-cast-overflow,bool,enum,bounds,vla-bound,alignment,return,unreachable")
fi
build="${KX_FUZZ_BUILD_DIR:-$default_build}"
source "$root/scripts/build-dir.sh"
# The build steps' allocator tunables (build-dir.sh); the runs below keep the environment as given.
build_tunables="$(kx_build_tunables)"
seconds="${KX_FUZZ_SECONDS:-20}"
cores="$(nproc 2>/dev/null || echo 2)"
jobs="${KX_FUZZ_JOBS:-$cores}"
parallel="${KX_FUZZ_PARALLEL:-$((cores < 4 ? cores : 4))}"
if ! ls "$root"/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  exit 0
fi
if [ "$step" != run ]; then
  generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  # The fuzz build always has the line tables its crash reports need, and (but in CI) its build type's
  # full optimisation, so that each target's seconds run as many inputs as they can.
  GLIBC_TUNABLES="$build_tunables" CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DKX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ci[@]}" >/dev/null
  # Only the fuzz targets and the seed writer: the rest of the tree is not needed here.
  targets=(kx-fuzz-seeds)
  for src in "$root"/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
  GLIBC_TUNABLES="$build_tunables" cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
fi
if [ "$step" = build ]; then
  exit 0
fi
seeds="$build/seeds"
"$build/fuzz/kx-fuzz-seeds" "$seeds"

# An undefined-behaviour check that fires stops the target, as AddressSanitizer's do, so that it counts
# as a finding (a user's UBSAN_OPTIONS is kept).
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target's run; prints its report in one piece so that parallel runs don't interleave.
run_target() {
  local name="$1"
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0)
  if [ -f "$seeds/$name.dict" ]; then
    options+=(-dict="$seeds/$name.dict")
  fi
  local report="fuzz: $name for ${seconds}s from $(ls "$seeds/$name" | wc -l) seeds"
  # The first folder collects what the run finds; the seed folder is only read.
  if (cd "$build" && "./fuzz/$name" "${options[@]}" "$corpus" "$seeds/$name" >"$build/$name.log" 2>&1); then
    echo "$report"
  else
    printf '%s\n%s\nfuzz: %s found a fault\n' "$report" "$(tail -n 60 "$build/$name.log")" "$name"
    return 1
  fi
}

names=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  if [ ! -d "$seeds/$name" ]; then
    echo "fuzz: $name has no seed corpus"
    exit 1
  fi
  names+=("$name")
done
failed=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" != 0 ]; then
  exit 1
fi
