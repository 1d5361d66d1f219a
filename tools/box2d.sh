#!/usr/bin/env bash
# Builds Box2D 2.4.1 from Debian's own source package (bookworm, 2.4.1-3,
# Debian's patches applied) with the compiler flags Debian builds it with
# (dpkg-buildflags) plus -ffp-contract=off, as a static library installed into
# build-deps/box2d-<processor> (x86_64, aarch64), where the top-level
# CMakeLists.txt looks for it (PL_BOX2D_PREFIX).
#
# Why: a seed must play out the same on every architecture. Debian's binary
# arm64 package is compiled with fused multiply-add (GCC's default there), its
# amd64 one is not, so the same run diverges after a few minutes of game time.
#
# Our own patches (tools/box2d-*.patch) go on top of Debian's; each one says
# why, and none changes what a step computes. Today: the profile timer reads
# no clock (a third of an idle step was gettimeofday).
#
#   bash tools/box2d.sh [amd64|arm64]    default: this machine's architecture
#
# The source is fetched once through a private apt configuration
# (tools/debian_apt.sh: signatures checked, the machine's apt untouched) and a
# finished build is kept: a second run with the same source, compiler and
# flags does nothing. PL_DEPS_DIR moves build-deps/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
source tools/debian_apt.sh

version=2.4.1-3
upstream=2.4.1
arch="${1:-$(dpkg --print-architecture)}"
case "$arch" in
  amd64) processor=x86_64; cxx=g++; cc=gcc; toolchain=(); objdump=objdump ;;
  arm64) processor=aarch64; cxx=aarch64-linux-gnu-g++; cc=aarch64-linux-gnu-gcc
         objdump=aarch64-linux-gnu-objdump
         [ "$(dpkg --print-architecture)" = arm64 ] && toolchain=() ||
           toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake") ;;
  *) echo "box2d.sh: unknown architecture '$arch' (amd64 or arm64)" >&2; exit 2 ;;
esac
command -v "$cxx" >/dev/null || { echo "box2d.sh: no $cxx (tools/setup.sh or tools/arm64.sh installs it)" >&2; exit 1; }

deps="${PL_DEPS_DIR:-$root/build-deps}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
patches=("$root"/tools/box2d-*.patch)
patchsum="$(cat "${patches[@]}" | sha256sum | cut -c1-16)"
# Its own folder: an unpatched tree from an older script stays as it was.
src="$deps/src/box2d-$upstream-pl"
prefix="$deps/box2d-$processor"
build="$deps/build-box2d-$processor"

# One run at a time per folder: build.sh and fuzz.sh may start together.
exec 9>"$deps/box2d.lock"
flock 9

# Debian's flags for that architecture, from the source folder as dpkg-buildpackage would.
mkdir -p "$src"
flags="$(cd "$src" && DEB_HOST_ARCH="$arch" dpkg-buildflags --get CPPFLAGS) $(cd "$src" && DEB_HOST_ARCH="$arch" dpkg-buildflags --get CXXFLAGS) -ffp-contract=off"
wanted="box2d $version $arch; $("$cxx" --version | head -n 1); static, PIC; CXXFLAGS: $flags; patches $patchsum"
if [ -f "$prefix/lib/cmake/box2d/box2dConfig.cmake" ] && [ "$(cat "$prefix/pl-build.txt" 2>/dev/null)" = "$wanted" ]; then
  exit 0
fi

# Source: fetched once, kept in build-deps/src.
dsc="$deps/src/box2d_$version.dsc"
if [ ! -f "$dsc" ]; then
  debian_apt_init "$deps/apt-source" "$(dpkg --print-architecture)"
  debian_apt_update
  download="$deps/src/download"
  rm -rf "$download"
  debian_apt_download_dir "$download"
  echo "== Fetching Debian's source package box2d $version"
  if ! (cd "$download" && debian_apt -qq source --download-only "box2d=$version" >/dev/null); then
    echo "box2d.sh: could not fetch the source package box2d $version from the Debian bookworm suites" >&2
    exit 1
  fi
  mv "$download"/* "$deps/src/"
  rmdir "$download"
fi
if [ "$(cat "$src/.pl-unpacked" 2>/dev/null)" != "$patchsum" ]; then
  rm -rf "$src"
  # Checks the tarballs against the checksums of the .dsc (which apt checked
  # against the archive's signed index) and applies debian/patches. It cannot
  # check the maintainer's own signature of the .dsc without debian-keyring,
  # and says so: kept in the log, shown only when unpacking fails.
  if ! (cd "$deps/src" && dpkg-source -x "$dsc" "$(basename "$src")" >"$deps/src/dpkg-source.log" 2>&1); then
    cat "$deps/src/dpkg-source.log" >&2
    echo "box2d.sh: could not unpack $dsc" >&2
    exit 1
  fi
  for p in "${patches[@]}"; do
    if ! patch -d "$src" -p1 --forward --no-backup-if-mismatch -s <"$p"; then
      echo "box2d.sh: $p does not apply to Debian's box2d $version" >&2
      exit 1
    fi
  done
  echo "$patchsum" >"$src/.pl-unpacked"
fi

echo "== Building Box2D $version for $arch with -ffp-contract=off into $prefix"
rm -rf "$build" "$prefix"
# Debian's own configuration (debian/rules) but static and without its
# documentation and unit tests: the game links Box2D into itself, so the
# package and the phone build carry exactly this build.
CC="$cc" CXX="$cxx" cmake -S "$src" -B "$build" -G Ninja "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DBOX2D_BUILD_DOCS=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
cmake --install "$build" >/dev/null

# The point of this build: not one fused multiply-add instruction in it.
fused=$("$objdump" -d "$prefix/lib/libbox2d.a" |
  grep -cE '[[:space:]](vfn?m(add|sub)[0-9a-z]*|fn?m(add|sub)|fml[as])[[:space:]]' || true)
if [ "$fused" -ne 0 ]; then
  echo "box2d.sh: $prefix/lib/libbox2d.a has $fused fused multiply-add instructions despite -ffp-contract=off" >&2
  exit 1
fi
echo "$wanted" >"$prefix/pl-build.txt"
rm -rf "$build"
echo "Box2D $version ($arch) ready in $prefix"
