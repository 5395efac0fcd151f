#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/, writes their seed corpora with the fixture
# writers (kx-fuzz-seeds) and runs each target briefly from its seeds, with its dictionary when the
# format has one (KX_FUZZ_SECONDS each, 20 by default; KX_FUZZ_JOBS build jobs, all cores by default).
# A finding fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${KX_FUZZ_SECONDS:-20}"
jobs="${KX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if ! ls "$root"/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  exit 0
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the fuzz targets and the seed writer: the rest of the tree is not needed here.
targets=(kx-fuzz-seeds)
for src in "$root"/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
seeds="$build/seeds"
"$build/fuzz/kx-fuzz-seeds" "$seeds"
for src in "$root"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  if [ ! -d "$seeds/$name" ]; then
    echo "fuzz: $name has no seed corpus"
    exit 1
  fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0)
  if [ -f "$seeds/$name.dict" ]; then
    options+=(-dict="$seeds/$name.dict")
  fi
  echo "fuzz: $name for ${seconds}s from $(ls "$seeds/$name" | wc -l) seeds"
  # The first folder collects what the run finds; the seed folder is only read.
  (cd "$build" && "./fuzz/$name" "${options[@]}" "$corpus" "$seeds/$name" >"$build/$name.log" 2>&1) || {
    tail -n 60 "$build/$name.log"
    echo "fuzz: $name found a fault"
    exit 1
  }
done
