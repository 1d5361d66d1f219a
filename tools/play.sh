#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. Without a display it says
# so and plays the headless autoplay demo instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the headless autoplay demo instead of a window."
  exec ./build/app/pillarleap --headless --autoplay --seconds 60 --seed 1 "$@"
fi
exec ./build/app/pillarleap "$@"
