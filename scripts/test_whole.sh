#!/usr/bin/env bash
# test_whole.sh BUILD_DIR [gtest options...]: runs every test executable of
# BUILD_DIR/tests whole, once, in shuffled order (each test in a process of its
# own, as the shared test main does when run by hand), several executables at
# a time. Prints one line per executable and the output of those that fail;
# exits non-zero if any fails.
set -uo pipefail
DIR="$(cd "$1" && pwd)"; shift
JOBS="${ZOLT_TEST_JOBS:-$(nproc)}"
LOGS="$(mktemp -d)"
export LOGS
cd "$DIR/tests" || exit 1

run_one() {  # run_one EXECUTABLE [gtest options...]
  local exe="$1"; shift
  local start=$SECONDS
  if "./$exe" --gtest_shuffle "$@" >"$LOGS/$exe.log" 2>&1; then
    echo "ok     $exe ($((SECONDS - start)) s, $(grep -c '^\[       OK \]' "$LOGS/$exe.log") passed)"
  else
    echo "FAILED $exe ($((SECONDS - start)) s)"
    touch "$LOGS/$exe.failed"
  fi
}
export -f run_one

# Longest first, so the slow executables do not start last.
mapfile -t exes < <(find . -maxdepth 1 -type f -perm -u+x -name '*_test' -printf '%s %f\n' | sort -rn | cut -d' ' -f2)
printf '%s\n' "${exes[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {} "$@"

status=0
for f in "$LOGS"/*.failed; do
  [ -e "$f" ] || continue
  exe="$(basename "$f" .failed)"
  echo "=== $exe failed when run whole:"
  grep -vE '^\[       OK \]|^\[ RUN      \]' "$LOGS/$exe.log" | tail -n 200
  status=1
done
failed=$(find "$LOGS" -name '*.failed' | wc -l)
echo "whole executables: $((${#exes[@]} - failed)) passed, $failed failed"
rm -rf "$LOGS"
exit $status
