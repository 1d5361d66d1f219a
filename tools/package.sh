#!/usr/bin/env bash
# Builds a Release Debian package of the game into build-package/.
# With --check (as root) it also installs the package, runs the installed
# game's --version and a short headless run from another folder, and removes it.
# With --zip [FILE] it only packs data/ into one zip archive (default
# build-package/pillarleap-data.zip) that `pillarleap --data FILE` plays from:
# the same tree, the way an APK carries it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
if [ "${1:-}" = "--zip" ]; then
  out="${2:-build-package/pillarleap-data.zip}"
  mkdir -p "$(dirname "$out")"
  out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
  rm -f "$out"
  # Every file below data/ by its path there, in a stable order.
  (cd data && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort | tr '\n' '\0' |
     xargs -0 cmake -E tar cf "$out" --format=zip --)
  echo "Data archive: $out"
  exit 0
fi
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
