#!/usr/bin/env bash
# Installs the Debian packages Pillarleap needs to build and play, then
# builds Box2D from Debian's source package (tools/box2d.sh; kept once built).
# Runs apt-get only when something is missing; uses sudo only when not root.
#   --tests     also what only the tests need (a JDK for the JNI bridge's test, help2man for the manual page's)
#   --package   also what tools/package.sh needs (help2man, lintian, appstream)
#   --web       also what tools/web.sh needs: Debian's emscripten, chromium for
#               the page's test, tclsh for SQLite's amalgamation, and fonttools
#               with Noto Sans CJK for tools/font_subset.py
#   --list      prints every package of every group, one a line (tools/arm64.sh
#               fetches the arm64 builds of its development packages)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config dpkg-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libpng-dev zlib1g-dev
  libopenal-dev libsqlite3-dev sqlite3 libzip-dev zip
  nlohmann-json3-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-dejavu-core
)
test_packages=(openjdk-17-jdk-headless help2man)
package_packages=(help2man lintian appstream)
web_packages=(emscripten chromium tcl fonttools fonts-noto-cjk)

case "${1:-}" in
  --list)
    printf '%s\n' "${packages[@]}" "${test_packages[@]}" "${package_packages[@]}" "${web_packages[@]}"
    exit 0 ;;
  --tests) packages+=("${test_packages[@]}") ;;
  --package) packages+=("${package_packages[@]}") ;;
  --web)
    packages+=("${web_packages[@]}")
    # The page's test installs its npm packages with npm; a machine whose
    # Node.js came from elsewhere has its own npm, which Debian's would clash with.
    command -v npm >/dev/null || packages+=(npm) ;;
  "") ;;
  *) echo "setup.sh: unknown option '$1' (--tests, --package, --web or --list)" >&2; exit 2 ;;
esac

source tools/debian_apt.sh
apt_install_missing "${packages[@]}"

bash tools/box2d.sh
