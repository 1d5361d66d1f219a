#!/usr/bin/env bash
# Builds a Release Debian package of the game into build-package/: hardened,
# stripped, with its manual page (from --help), AppStream description,
# copyright and changelog, and no path of this machine's build tree inside.
# With --check it also runs lintian on the package (any error or warning
# fails), validates the AppStream description, checks that the executable
# names no build-tree path, and (as root) installs the package, runs the
# installed game's --version and a short headless run from another folder,
# and removes it.
# Info tags left, and why they stay:
#   lintian package-contains-documentation-outside-usr-share-doc
#     data/Assets/.../NativeADButtonPath.txt is game data the ad code reads,
#     and data/privacy.html the page the privacy button opens: neither is a
#     document about the package.
#   lintian spelling-error-in-binary characte character
#     not in any text of the game: the compiler stores "playing character "
#     as 8-byte immediates and strings(1) reads a piece of it.
#   appstreamcli cid-maybe-not-rdns
#     the id uses ".invalid", the reserved name of the project's contact
#     address: it has no domain of its own to name yet.
# The one warning overridden (packaging/lintian-overrides) is
# initial-upload-closes-no-bugs: the package is not uploaded to Debian.
# With --zip [FILE] it only packs data/ into one zip archive (default
# build-package/pillarleap-data.zip) that `pillarleap --data FILE` plays from:
# the same tree, the way an APK carries it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--zip" ]; then
  bash tools/setup.sh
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
bash tools/setup.sh --package
rm -f build-package/pillarleap_*.deb
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPL_BUILD_TESTS=OFF -DPL_BUILD_BENCH=OFF \
  -DPL_PACKAGE=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/pillarleap_*.deb | head -n 1)
echo "Package: $deb"
if [ "${1:-}" = "--check" ]; then
  echo "== lintian"
  lintian --display-info --fail-on error,warning "$deb"
  echo "lintian: no errors, no warnings"
  echo "== appstreamcli validate"
  appstreamcli validate --no-net packaging/*.metainfo.xml
  echo "== No build-tree path in the packaged executable"
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked"
  # The source tree, and Box2D's build folder wherever build-deps/ really is.
  if strings "$unpacked/usr/games/pillarleap" | grep -F -e "$PWD" -e "$(pwd -P)" -e "$(readlink -f build-deps)"; then
    echo "package.sh: the packaged executable names the build tree ($PWD) in the lines above" >&2
    exit 1
  fi
  echo "none"
  echo "== Installed: --version and a short headless run"
  dpkg -i "$deb"
  /usr/games/pillarleap --version
  (cd / && SDL_VIDEODRIVER=dummy /usr/games/pillarleap --headless --frames 5 --prefs "$(mktemp -d)/prefs.sqlite3")
  dpkg -r pillarleap
  echo "== The packaged executable alone, nothing installed, started from a folder holding data/: exit 1, saying where it looked"
  stray=$(mktemp -d)
  cp -r data "$stray/data"
  mkdir "$stray/bin"
  cp "$unpacked/usr/games/pillarleap" "$stray/bin/"
  status=0
  message=$(cd "$stray" && bin/pillarleap --headless --frames 5 2>&1 >/dev/null) || status=$?
  rm -rf "$stray"
  if [ "$status" -ne 1 ] || [[ "$message" != *"no game data found (looked for project.json in "* ]]; then
    echo "package.sh: with no installed data the game must exit 1 saying where it looked (exit $status): $message" >&2
    exit 1
  fi
  echo "$message"
fi
