#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $KX_ASAN_BUILD_DIR) and runs them through ctest, one process per test case, headless (SDL offscreen,
# OpenAL's null output). The first argument is a regular expression over test executable names
# (tests/player/objects/object_base_test.cpp is player_object_base_test); by default the player's tests
# and the app's tests named with a capital after app_ (AlertPanel to Shell), so the alert panel's text
# (decoding, line breaking, glyph copies) runs here too; the app's lower-case ones (the runs of the
# real player, app_kxplayer_..., and pause_paths, press_interleavings, shell_scene,
# startup_connections, startup_load) only when named.
# Further arguments go to ctest (say -R Suite.Case). The sample game is written with the same build.
# Any ASan or UBSan report, or a leak in the project's own code, fails the test it comes from. Skipped
# cases are named with their reasons, and fail the run under CI=true (ctest-run.sh).
# LeakSanitizer ignores only leaks whose stack goes through the system's GL stack or SDL, and
# fontconfig's own configuration, loaded once and kept (kx-lsan.supp in the build folder);
# KX_ASAN_JOBS build and test jobs, all cores by default.
# EGL unloads Mesa's driver when the last context goes, before the leak check at exit, which would
# leave the driver's own leaks in unmapped code that no suppression can name: the test programs of
# this build and the player they run (KX_KEEP_GL_STACK) keep the GL stack loaded until they exit. Allocation stacks are
# unwound in full (fast_unwind_on_malloc=0), which reaches the SDL and GL dispatch frames too, and
# fontconfig's FcInitLoadConfigAndFonts below its parser's frames (the fast unwinder stops there).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-dir.sh"
# The build steps' allocator tunables (build-dir.sh); the runs below keep the environment as given.
build_tunables="$(kx_build_tunables)"
build="${KX_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${KX_ASAN_JOBS:-$(nproc 2>/dev/null || echo 2)}"
pattern="${1:-^(player_|app_[A-Z])}"
shift || true

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
# No precompiled header here, so this build also checks that every test includes what it uses.
GLIBC_TUNABLES="$build_tunables" cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TEST_CASES=ON \
  -DKX_BUILD_BENCH=OFF -DKX_PCH=OFF -DKX_KEEP_GL_STACK=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# The test executables that match, plus the sample game that several tests load.
targets=(sample_game)
while read -r target; do
  targets+=("$target")
done < <(cmake --build "$build" --target help | grep -oE '[A-Za-z0-9_]+_test\b' | sort -u | grep -E -- "$pattern" || true)
if [ "${#targets[@]}" -eq 1 ]; then
  echo "asan: no test executable matches $pattern"
  exit 1
fi
echo "asan: building ${#targets[@]} targets into $build"
GLIBC_TUNABLES="$build_tunables" cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build/asan-build.log" 2>&1 || {
  tail -n 80 "$build/asan-build.log"
  echo "asan: build failed"
  exit 1
}

# Leaks that only the system's libraries own: Mesa's GL and EGL stack and its drivers, SDL, and the
# configuration that fontconfig loads on its first use and keeps for the process (FcInit).
supp="$build/kx-lsan.supp"
cat >"$supp" <<'SUPP'
# Written by scripts/asan.sh: leaks whose stack goes through the system's GL stack or SDL, and
# fontconfig's configuration loading.
leak:libEGL.so
leak:libEGL_mesa.so
leak:libGLESv2.so
leak:libGLdispatch.so
leak:libgallium
leak:_dri.so
leak:libglapi.so
leak:libLLVM
leak:libSDL2
leak:FcInitLoadConfigAndFonts
SUPP

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
# The JIT driver registers its code's unwind tables under a lock that the full unwinding on malloc
# takes again, which can hang a run; the plain software driver, with its vertex stage interpreted
# too, compiles nothing, so no stack passes through generated code.
export GALLIUM_DRIVER="${GALLIUM_DRIVER:-softpipe}"
export DRAW_USE_LLVM="${DRAW_USE_LLVM:-0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
bash "$root/scripts/ctest-run.sh" asan --output-on-failure --no-label-summary -j "$jobs" --timeout 600 -L "$pattern" "$@"
