#!/usr/bin/env bash
# Sets up, builds and starts ZOLT on the generated demo module.
# With a display it opens the game's window. Without one it plays the screen
# tour (scripts/tour.txt, then its conversation in scripts/tour_talk.txt)
# headless, writes its pictures into build/tour/ and
# ends.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x build/bin/zolt ]; then
  echo "run: the game cannot start yet: build/bin/zolt is not built by this version"
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cd build/bin
  exec ./zolt "$@"
fi

# No display: the tour runs in a folder of its own beside the program's, so
# its log and settings stay out of build/bin.
TOUR="$ROOT/build/tour"
rm -rf "$TOUR"
mkdir -p "$TOUR"
cp build/bin/zolt build/bin/config.cfg "$TOUR/"
ln -s "$ROOT/build/bin/uw1module" "$TOUR/uw1module"
echo "run: no display; playing the screen tour headless"
if ! (cd "$TOUR" && SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ZOLT_HEADLESS=1 \
      ZOLT_AUTOMATION="$ROOT/scripts/tour.txt" ./zolt "$@" 2>"$TOUR/automation.txt"); then
  echo "run: the tour failed; see $TOUR/automation.txt and $TOUR/zolt_log.txt"
  exit 1
fi
# The conversation is a second run, started from a saved place in the great
# room (kept settings on), so that reaching Grubnik does not depend on how
# fast the frames of the walk come. The walk's log keeps a name of its own.
mv "$TOUR/zolt_log.txt" "$TOUR/zolt_log_walk.txt"
cp scripts/tour_talk_place.stk "$TOUR/zolt_settings.stk"
sed -i 's/^\*stickySettings .*/*stickySettings 1/' "$TOUR/config.cfg"
grep -q '^\*stickySettings 1' "$TOUR/config.cfg" || echo '*stickySettings 1' >>"$TOUR/config.cfg"
if ! (cd "$TOUR" && SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ZOLT_HEADLESS=1 \
      ZOLT_AUTOMATION="$ROOT/scripts/tour_talk.txt" ./zolt "$@" 2>"$TOUR/automation_talk.txt"); then
  echo "run: the tour's conversation failed; see $TOUR/automation_talk.txt and $TOUR/zolt_log.txt"
  exit 1
fi
rm -f "$TOUR/zolt_settings.stk"
echo "run: the tour's pictures are in $TOUR:"
missing=0
while IFS= read -r line; do
  case "$line" in
    '#> '*) what="${line#\#> }" ;;
    [0-9+]*' capture '*)
      file="${line##* capture }"
      if [ -f "$TOUR/$file" ]; then
        printf '  %-20s %s\n' "$file" "${what:-}"
      else
        printf '  %-20s MISSING\n' "$file"
        missing=1
      fi
      what="" ;;
  esac
done < <(cat scripts/tour.txt scripts/tour_talk.txt)
rm -f "$TOUR/zolt" "$TOUR/uw1module"
exit "$missing"
