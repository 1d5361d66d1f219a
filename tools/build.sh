#!/usr/bin/env bash
# Configures and builds Pillarleap into build/ (or $BUILD_DIR) with every core:
# everything, or only the targets $BUILD_TARGETS names (space-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
