#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz targets briefly, then every test through ctest.
# The build folder is build/, or build-ci/ when CI=true; $KX_BUILD_DIR replaces it (build-dir.sh).
# The fuzz build runs beside the main build, so that each fills the cores the other leaves idle (the
# configure steps, the last long compiles and links); its output is printed when it ends. The fuzz
# targets then run alone, so each gets the whole of its seconds on a core of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
# The X server, window manager and xdotool of xtrial.sh too: its test runs it on a display of its own.
bash "$root/scripts/setup.sh" --tests xvfb openbox xdotool

fuzz_log="$(mktemp)"
fuzz_pid=""
# A failed main build stops the fuzz build too: it runs in a process group of its own (job control
# on for its start only), ended by its id.
stop_fuzz_build() {
  if [ -n "$fuzz_pid" ]; then
    kill -- "-$fuzz_pid" 2>/dev/null || true
    wait "$fuzz_pid" 2>/dev/null || true
  fi
  rm -f "$fuzz_log"
}
trap stop_fuzz_build EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
set -m
bash "$root/scripts/fuzz.sh" build >"$fuzz_log" 2>&1 &
fuzz_pid=$!
set +m

source "$root/scripts/build-dir.sh"
bash "$root/scripts/build.sh" "${kx_all_options[@]}"

fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
fuzz_pid=""
cat "$fuzz_log"
if [ "$fuzz_status" != 0 ]; then
  echo "test: the fuzz build failed"
  exit 1
fi
bash "$root/scripts/fuzz.sh" run

cd "$(kx_build_dir "$root")"
# One test more than there are cores: the tests that run the real player wait on it now and then, and
# the extra test fills those gaps (on 2 cores, about 4% less time). Skipped cases are named with their
# reasons, and under CI fail the run (ctest-run.sh).
bash "$root/scripts/ctest-run.sh" test --output-on-failure --no-label-summary \
  -j "$(($(nproc 2>/dev/null || echo 2) + 1))" --timeout 300
