#!/usr/bin/env bash
# Builds the audio tests with ThreadSanitizer into build-tsan/ (or $KX_TSAN_BUILD_DIR) and runs them
# on OpenAL's null output (KX_TSAN_JOBS build jobs, all cores by default). A reported race fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-dir.sh"
# The build steps' allocator tunables (build-dir.sh); the runs below keep the environment as given.
build_tunables="$(kx_build_tunables)"
build="${KX_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${KX_TSAN_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
GLIBC_TUNABLES="$build_tunables" cmake -S "$root" -B "$build" -DKX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
targets=()
for src in "$root"/tests/audio/*_test.cpp; do
  targets+=("audio_$(basename "$src" .cpp)")
done
GLIBC_TUNABLES="$build_tunables" cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
mkdir -p "$build/tests/tmp"
export KX_TEST_TMP="$build/tests/tmp"
for target in "${targets[@]}"; do
  echo "tsan: $target"
  # One process per test case, so that a report names its case (ctest runs each program whole, unless
  # the build has KX_TEST_CASES). Any status but 0 fails, a skipped case's (77) too.
  for name in $("$build/tests/$target" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}'); do
    (cd "$build/tests" && "./$target" --gtest_filter="$name" >"$build/tests/$target.log" 2>&1) || {
      tail -n 80 "$build/tests/$target.log"
      echo "tsan: $target $name failed"
      exit 1
    }
  done
done
echo "tsan: audio tests pass"
