#!/usr/bin/env bash
# Plays one input script in the real player many times, several runs at once and niced, until the
# time is up, to catch a fault that shows once in hundreds of runs. Each run gets progress, data and
# cache folders of its own, never the user's; the runs take turns at three heap settings: none,
# MALLOC_PERTURB_ (freed and new memory filled, so that a use after free reads garbage) and glibc's
# checking allocator (MALLOC_CHECK_=3). A run fails when it does not exit with status 0 or does not
# show the expected log text; a failed run keeps its folder: output, core file and the stacks of
# every thread in it. A run still going after KX_SOAK_LIMIT seconds is aborted (status 124) and
# keeps its core too. Not run by CI.
#
# usage: scripts/soak.sh PLAYER GAME_DIR INPUT_FILE
#   KX_SOAK_SIZE     view size (default 500x1000)
#   KX_SOAK_FRAMES   frames per run (default 760)
#   KX_SOAK_JOBS     runs at once (default 4)
#   KX_SOAK_SECONDS  no run starts after this (default 1200)
#   KX_SOAK_OUT      results folder (default build-soak/ of the repository); results.txt has one
#                    line per run
#   KX_SOAK_LIMIT    seconds one run may take (default 300)
#   KX_SOAK_EXPECT   a log text every run should show (default "Screen On Enter: GameOver")
# e.g. the sample played to its game-over screen and left there, in a Release player:
#   printf '300 touch-begin 1 250 500\n302 touch-end 1 250 500\n310 key-down Space\n318 key-up Space\n' >in.txt
#   scripts/soak.sh build-rel/app/kxplayer build/games/sample in.txt
set -uo pipefail
if [ $# -ne 3 ]; then
  sed -n '2,22p' "$0" >&2
  exit 2
fi
player="$(realpath "$1")"
game="$(realpath "$2")"
input="$(realpath "$3")"
size="${KX_SOAK_SIZE:-500x1000}"
frames="${KX_SOAK_FRAMES:-760}"
jobs="${KX_SOAK_JOBS:-4}"
seconds="${KX_SOAK_SECONDS:-1200}"
out="$(realpath -m "${KX_SOAK_OUT:-$(cd "$(dirname "$0")/.." && pwd)/build-soak}")"
limit="${KX_SOAK_LIMIT:-300}"
expect="${KX_SOAK_EXPECT:-Screen On Enter: GameOver}"
mallocDebug="$(ls /usr/lib/*-linux-gnu/libc_malloc_debug.so.0 2>/dev/null | head -n 1)"
mkdir -p "$out"
: >"$out/results.txt"

# One run in its own folder; one line "N MODE STATUS SECONDS SAW-EXPECTED ok|failed" in results.txt.
run() {
  local n="$1" mode="$2" dir="$out/run-$1"
  mkdir -p "$dir"
  local heap=()
  case "$mode" in
    perturb) heap=(MALLOC_PERTURB_=$((RANDOM % 255 + 1))) ;;
    check) heap=(LD_PRELOAD="$mallocDebug" MALLOC_CHECK_=3) ;;
  esac
  cp "$input" "$dir/input.txt"
  local start=$SECONDS status
  (
    cd "$dir" || exit 127
    ulimit -c unlimited
    exec env XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/share" XDG_CACHE_HOME="$dir/cache" \
      SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LIBC_FATAL_STDERR_=1 "${heap[@]}" \
      timeout -s ABRT "$limit" nice -n 10 \
      "$player" --headless --size "$size" --frames "$frames" --input input.txt "$game" \
      >"$dir/stdout.txt" 2>"$dir/stderr.txt"
  )
  status=$?
  local saw=no verdict=ok
  grep -qF "$expect" "$dir/stdout.txt" && saw=yes
  if [ "$status" -ne 0 ] || [ "$saw" != yes ]; then
    verdict=failed
    for core in "$dir"/core*; do
      [ -f "$core" ] || continue
      gdb -batch -nx -ex "info sharedlibrary" -ex "thread apply all bt" "$player" "$core" >"$dir/stacks.txt" 2>&1
    done
  else
    rm -rf "$dir"
  fi
  echo "$n $mode $status $((SECONDS - start)) $saw $verdict" >>"$out/results.txt"
}

modes=(plain perturb)
[ -n "$mallocDebug" ] && modes+=(check)
n=0
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  [ "$SECONDS" -lt "$end" ] || break
  run "$n" "${modes[$((n % ${#modes[@]}))]}" &
  n=$((n + 1))
done
wait

awk -v out="$out" '
  { runs++; mode[$2]++; total += $4
    if ($3 != 0) bad++
    if ($5 != "yes") missed++
    if ($6 != "ok") {
      failed++; list = list " " $1 "(" $2 ", status " $3 ($5 != "yes" ? ", no expected line" : "") ")"
    } }
  END {
    printf "runs: %d (", runs; sep = ""; for (m in mode) { printf "%s%s %d", sep, m, mode[m]; sep = ", " } print ")"
    printf "failed: %d%s\n", failed, list
    printf "not ending with status 0: %d\n", bad
    printf "runs without the expected log line: %d\n", missed
    if (runs) printf "mean seconds per run: %.1f\n", total / runs
    if (failed) print "kept in " out "/run-N: stdout.txt, stderr.txt, core files and stacks.txt"
  }' "$out/results.txt"
