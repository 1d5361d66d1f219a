#!/usr/bin/env bash
# Builds a Release Debian package of the game into build-package/.
# With --check (as root) it also installs the package, runs the installed
# game's --version and a short headless run from another folder, and removes it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPL_BUILD_TESTS=OFF -DPL_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)" --target pillarleap
(cd build-package && cpack -G DEB)
deb=$(ls build-package/pillarleap_*.deb | head -n 1)
echo "Package: $deb"
if [ "${1:-}" = "--check" ]; then
  dpkg -i "$deb"
  /usr/games/pillarleap --version
  (cd / && SDL_VIDEODRIVER=dummy /usr/games/pillarleap --headless --frames 5 --prefs "$(mktemp -d)/prefs.sqlite3")
  dpkg -r pillarleap
fi
