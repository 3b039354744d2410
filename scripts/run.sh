#!/usr/bin/env bash
# Sets up, builds and starts ZOLT on the generated demo module.
# Without a display it runs headless (SDL_VIDEODRIVER=offscreen).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x build/bin/zolt ]; then
  echo "run: the game cannot start yet: build/bin/zolt is not built by this version"
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
cd build/bin
exec ./zolt "$@"
