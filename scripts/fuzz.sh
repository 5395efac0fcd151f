#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one briefly
# (KX_FUZZ_SECONDS each, 20 by default; KX_FUZZ_JOBS build jobs, all cores by default). A finding fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${KX_FUZZ_SECONDS:-20}"
jobs="${KX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if ! ls "$root"/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  exit 0
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
for src in "$root"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  (cd "$build" && "./fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" >"$build/$name.log" 2>&1) || {
    tail -n 60 "$build/$name.log"
    echo "fuzz: $name found a fault"
    exit 1
  }
done
