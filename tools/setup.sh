#!/usr/bin/env bash
# Installs the Debian packages Pillarleap needs to build and play, then
# builds Box2D from Debian's source package (tools/box2d.sh; kept once built).
# Runs apt-get only when something is missing; uses sudo only when not root.
#   --tests     also what only the tests need (a JDK for the JNI bridge's test, help2man for the manual page's)
#   --package   also what tools/package.sh needs (help2man, lintian, appstream)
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

case "${1:-}" in
  --list)
    printf '%s\n' "${packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
    exit 0 ;;
  --tests) packages+=("${test_packages[@]}") ;;
  --package) packages+=("${package_packages[@]}") ;;
  "") ;;
  *) echo "setup.sh: unknown option '$1' (--tests, --package or --list)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash tools/box2d.sh
