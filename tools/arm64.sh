#!/usr/bin/env bash
# The game on arm64, the players' architecture, proven from this machine:
#
# 1. a sysroot of arm64 Debian packages (build-arm64/sysroot): the arm64
#    builds of the development packages tools/setup.sh lists, with their
#    dependencies, fetched through a private apt configuration
#    (tools/debian_apt.sh) and unpacked with dpkg-deb; the machine's own apt
#    and dpkg architectures stay as they are;
# 2. Box2D for arm64 from Debian's source package with -ffp-contract=off
#    (tools/box2d.sh arm64), as the x86-64 build has it;
# 3. the whole project cross-built in Release with Debian's
#    g++-aarch64-linux-gnu (cmake/aarch64-linux-gnu.cmake), no benchmarks or
#    fuzzers, into build-arm64/build, and its test suite run by CTest under
#    qemu-user. The JNI bridge and its tests (pl_jni_tests) are left out: they
#    start a JVM, and an arm64 JVM under qemu-user is impractical here; the
#    x86-64 suite runs them;
# 4. the seed table: the headless autoplay over 600 game seconds for the seeds
#    ARM64_SEEDS (default 1 to 20 and 42: with Debian's binary arm64 Box2D,
#    which fuses multiply-adds, seed 42 parts from x86-64 between 430 and
#    440 s, while seeds 1 to 40 still agree at 600 s), on
#    the x86-64 build (build/, or BUILD_DIR) and on the arm64 build under qemu,
#    in parallel; any line that differs (wall time aside) fails with the seed
#    and both lines.
#
# The sysroot and Box2D are kept once made: a second run rebuilds neither.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
source tools/debian_apt.sh
start=$(date +%s)
# Each step's heading says how long the script has been running.
step() { echo "== [$(( $(date +%s) - start )) s] $*"; }

bash tools/setup.sh
apt_install_missing g++-aarch64-linux-gnu qemu-user

out="$root/build-arm64"
sysroot="$out/sysroot"
build="$out/build"
mkdir -p "$out"

# What the project builds against: the development packages of setup.sh's list
# but the benchmark library (no benchmarks here) and dpkg-dev (a build tool);
# plus the C and C++ runtime the programs load under qemu.
mapfile -t packages < <(bash tools/setup.sh --list | grep -E -- '-dev$' | grep -vxE 'dpkg-dev|libbenchmark-dev')
packages+=(libc6 libstdc++6 libgcc-s1)
wanted="$(printf '%s\n' "${packages[@]}" | sort)"

if [ "$(cat "$sysroot/.pl-packages" 2>/dev/null)" != "$wanted" ]; then
  step "arm64 sysroot: ${packages[*]} and their dependencies"
  debian_apt_init "$out/apt" arm64
  debian_apt_update
  debian_apt clean
  if ! debian_apt install --download-only -y -qq "${packages[@]}" >"$out/apt/download.log" 2>&1; then
    cat "$out/apt/download.log" >&2
    echo "arm64.sh: could not download the arm64 packages (log: $out/apt/download.log)" >&2
    exit 1
  fi
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  debs=("$out"/apt/cache/archives/*.deb)
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$sysroot"; done
  # Links inside the packages that name an absolute path
  # (libfoo.so -> /lib/aarch64-linux-gnu/libfoo.so.1) must point into the
  # sysroot, not at the build machine's x86-64 files.
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case "$target" in
      /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link" ;;
    esac
  done < <(find "$sysroot" -type l -print0)
  echo "$wanted" >"$sysroot/.pl-packages"
  echo "arm64 sysroot: ${#debs[@]} packages unpacked into $sysroot"
fi

bash tools/box2d.sh arm64

step "Cross-building for arm64 (Release) into $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release \
  -DPL_BUILD_TESTS=ON -DPL_BUILD_BENCH=OFF -DPL_FUZZ=OFF -DCMAKE_DISABLE_FIND_PACKAGE_JNI=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# The game's own code is built with -ffp-contract=off and Box2D is linked in:
# the executable must hold no fused multiply-add at all.
fused=$(aarch64-linux-gnu-objdump -d "$build/app/pillarleap" | grep -cE '[[:space:]](fn?m(add|sub)|fml[as])[[:space:]]' || true)
if [ "$fused" -ne 0 ]; then
  echo "arm64.sh: $build/app/pillarleap has $fused fused multiply-add instructions" >&2
  exit 1
fi

step "Tests for arm64 under qemu-user"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600

# The seed table.
x86_build="${BUILD_DIR:-build}"
if [ ! -f "$x86_build/CMakeCache.txt" ]; then
  cmake -S . -B "$x86_build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$x86_build" -j"$(nproc)" --target pillarleap >/dev/null
x86_exe="$root/$x86_build/app/pillarleap"
[ -x "$x86_exe" ] || x86_exe="$x86_build/app/pillarleap"
arm_exe="$build/app/pillarleap"
read -r -a seeds <<<"${ARM64_SEEDS:-$(seq -s ' ' 1 20) 42}"
seconds=600
table="$out/seeds"
rm -rf "$table"
mkdir -p "$table"
step "Seed table: seeds ${seeds[*]}; $seconds game seconds, x86-64 and arm64 (qemu-user)"
source tools/seed_table.sh
autoplay="--headless --autoplay --seconds $seconds --seed"
for seed in "${seeds[@]}"; do
  printf 'x86-64 %s %s %s %s\n' "$seed" "$x86_exe" "$autoplay" "$seed"
  printf 'arm64 %s qemu-aarch64 -L %s %s %s %s\n' "$seed" "$sysroot" "$arm_exe" "$autoplay" "$seed"
done | seed_table_run arm64.sh "$table" "$(nproc)"

status=0
for seed in "${seeds[@]}"; do
  seed_table_same "seed $seed" "$table/$seed.x86-64.out" "$table/$seed.arm64.out" x86-64 arm64 || status=1
done
if [ "$status" -ne 0 ]; then
  echo "arm64.sh: the same seed plays out differently on x86-64 and arm64" >&2
  exit 1
fi
echo "arm64: build, tests under qemu-user and ${#seeds[@]} seeds the same as x86-64 in $(( $(date +%s) - start )) s"
