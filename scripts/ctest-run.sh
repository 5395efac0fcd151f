#!/usr/bin/env bash
# Usage: ctest-run.sh NAME [CTEST ARGS...]
# Runs ctest in the current build folder with the arguments given (test.sh and asan.sh run their
# tests through it), then names each skipped case with its reason: ctest shows a test program with a
# skipped case as skipped, not passed, and prints no output for it, so the cases and their reasons
# come from its log. The exit status is ctest's; under CI=true a skip fails too (status 1), as it
# means a missing package or build step there. NAME starts the lines this script prints.
set -euo pipefail
name="$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
ctest "$@" | tee "$out" || status=$?
if grep -qE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$out"; then
  echo "$name: skipped cases, and why:"
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
       /: Skipped$/ { shown = 1; print test ":" }
       shown { print "  " $0 }
       /^\[  SKIPPED \] .*\([0-9]+ ms\)$/ { shown = 0 }' Testing/Temporary/LastTest.log
  if [ "${CI:-}" = "true" ]; then
    echo "$name: under CI no test may skip"
    exit 1
  fi
fi
exit "$status"
