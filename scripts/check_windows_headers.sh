#!/usr/bin/env bash
# Compiles every engine source (syntax only) with the mingw-w64 cross
# compilers against their own Windows, Direct3D 9, D3DX, DirectInput 8 and
# error-string headers, for 64-bit and 32-bit Windows. platform/ gives the
# engine those interfaces on Linux; this check keeps the engine honest to the
# real ones (names of headers, constant types, calling conventions, macros the
# platform defines), which a build against our own headers cannot show.
# platform/include is deliberately not on the include path.
#
# Usage: check_windows_headers.sh [file.cpp ...]   (default: every engine .cpp)
# Exits non-zero when a compiler is missing or any file fails.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

ENGINE_DIRS=(core graphics shell overlay models world objects frontend conversation program)
# The flags a Windows build of the engine compiles every file with.
FLAGS=(-std=c++20 -fsyntax-only -DNOMINMAX -Wall -Wextra -Wno-unused-parameter -I"$ROOT")

# Picks the posix or the win32 thread variant, whichever is installed.
find_compiler() {  # find_compiler TRIPLET
  local c
  for c in "$1-g++-posix" "$1-g++-win32" "$1-g++"; do
    if command -v "$c" >/dev/null 2>&1; then
      echo "$c"
      return 0
    fi
  done
  return 1
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find "${ENGINE_DIRS[@]}" -name '*.cpp' | sort)
fi

JOBS="${JOBS:-$(nproc)}"
status=0

# A file is replaced through MoveFileExA: the C library's rename refuses an
# existing target on the platform, which no compiler reports.
renames="$(grep -nE '(^|[^A-Za-z0-9_.>])(std::|::)?rename[[:space:]]*\(' "${files[@]}" 2>/dev/null)"
if [ -n "$renames" ]; then
  echo "$renames"
  echo "windows headers: rename called (use MoveFileExA with MOVEFILE_REPLACE_EXISTING)"
  status=1
fi
for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  if ! cxx="$(find_compiler "$triplet")"; then
    echo "windows headers $triplet: no compiler found (install g++-mingw-w64)"
    status=1
    continue
  fi
  log="$(mktemp)"
  # One compiler run per file, in parallel; a failing file prints its name
  # after its diagnostics so the summary can count it.
  printf '%s\n' "${files[@]}" |
    xargs -P "$JOBS" -I{} sh -c '"$0" "$@" "{}" 2>&1 || echo "FAILED: {}"' "$cxx" "${FLAGS[@]}" >"$log"
  failed="$(grep -c '^FAILED: ' "$log")"
  if [ "$failed" -ne 0 ]; then
    grep -E 'error|FAILED: ' "$log" | head -n 80
    status=1
  fi
  echo "windows headers $triplet: ${#files[@]} files, $failed failed"
  rm -f "$log"
done
exit $status
