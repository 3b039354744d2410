#!/usr/bin/env bash
# Sets up, builds and runs every test of ZOLT: the formatting check, the
# engine's syntax against the real Windows headers (both targets), the
# normal build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and
# short runs of every fuzz target on its seed corpus, all three builds with
# warnings as errors. The sanitizer build also runs every test executable
# whole and shuffled. Exits non-zero on any failure.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh || exit 1
JOBS="$(nproc)"
status=0
summary=()

run_ctest() {  # run_ctest NAME DIR
  local name="$1" dir="$2" out
  echo "=== ctest: $name"
  out="$(cd "$dir" && ctest -j "$JOBS" --output-on-failure --timeout 600 2>&1)"
  local rc=$?
  echo "$out" | tail -n 60
  summary+=("$name: $(echo "$out" | grep -E 'tests passed|tests failed' | tail -n1)")
  [ $rc -eq 0 ] || status=1
}

echo "=== format"
if bash scripts/check_format.sh; then
  summary+=("format: ok")
else
  summary+=("format: FAILED"); status=1
fi

# The engine against the real platform headers (syntax only, both Windows
# targets): what the Linux build against platform/ cannot show.
echo "=== windows headers"
out="$(bash scripts/check_windows_headers.sh 2>&1)"
rc=$?
echo "$out" | tail -n 100
summary+=("windows headers: $(echo "$out" | grep '^windows headers' | sed 's/^windows headers //' | paste -sd ';' -)")
[ $rc -eq 0 ] || { summary+=("windows headers: FAILED"); status=1; }

echo "=== build: release"
if bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_WERROR=ON; then
  run_ctest release build
else
  summary+=("release: BUILD FAILED"); status=1
fi

echo "=== build: sanitizers"
if bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=ON -DZOLT_BENCH=OFF -DZOLT_WERROR=ON; then
  run_ctest sanitizers build-asan
  # ctest gives each test a process of its own; a developer runs the whole
  # executable, shuffled, and must see the same results.
  echo "=== whole test executables, shuffled: sanitizers"
  out="$(bash scripts/test_whole.sh build-asan 2>&1)"
  rc=$?
  echo "$out" | grep -v '^ok ' | tail -n 300
  summary+=("sanitizers, whole executables shuffled: $(echo "$out" | tail -n1)")
  [ $rc -eq 0 ] || status=1
else
  summary+=("sanitizers: BUILD FAILED"); status=1
fi

echo "=== build: fuzz targets"
if CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_FUZZ=ON -DZOLT_TESTS=OFF -DZOLT_BENCH=OFF -DZOLT_WERROR=ON; then
  fuzz_ok=0; fuzz_bad=0
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"; name="${name#fuzz_}"
    corpus="tests/fuzz/corpus/$name"
    work="$(mktemp -d)"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null
    # The generated module's play lists and animations seed their readers' targets.
    case "$name" in lpf|cut) cp build-fuzz/bin/uw1module/*."$name" "$work"/ 2>/dev/null ;; esac
    # A target may tighten the limits in tests/fuzz/<name>.options (later flags win).
    options=()
    [ -f "tests/fuzz/$name.options" ] && read -r -a options <"tests/fuzz/$name.options"
    # An input that takes over a second, or memory past the limit, is a
    # finding like a crash: crafted data must not multiply work or memory.
    if "$f" -runs=30000 -max_total_time=4 -timeout=1 -rss_limit_mb=1024 -print_final_stats=0 "${options[@]}" "$work" >"$work.log" 2>&1; then
      fuzz_ok=$((fuzz_ok+1)); echo "fuzz $name: ok"
    else
      fuzz_bad=$((fuzz_bad+1)); status=1; echo "fuzz $name: FAILED"; tail -n 40 "$work.log"
    fi
    rm -rf "$work" "$work.log"
  done
  summary+=("fuzz: $fuzz_ok targets ok, $fuzz_bad failed")
else
  summary+=("fuzz: BUILD FAILED"); status=1
fi

echo "=== summary"
for line in "${summary[@]}"; do echo "$line"; done
exit $status
