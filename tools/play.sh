#!/usr/bin/env bash
# Sets up, builds the game executable (nothing else) and starts it in a
# window. Without a display it says so and plays the headless autoplay demo
# instead, with its summary laid out for reading.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS=pillarleap bash tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found, so no window: the bot plays 60 simulated seconds of the game headless (seed 1) and its results follow."
  summary=$(./build/app/pillarleap --headless --autoplay --seconds 60 --seed 1 "$@")
  # The executable's summary is one JSON line (scripts read it as that); a
  # person reads it better one field a line.
  if command -v python3 >/dev/null && printf '%s\n' "$summary" | python3 -m json.tool 2>/dev/null; then
    exit 0
  fi
  printf '%s\n' "$summary"
  exit 0
fi
exec ./build/app/pillarleap "$@"
