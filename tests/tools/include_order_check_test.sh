#!/usr/bin/env bash
# The include-order check checked: it passes on the tree as it is, and fails
# on a copy with one include planted that reaches up (from the kernel into a
# system above it, from a system into one above it, from a base service into
# the kernel, from the game into the session), naming the file and both
# folders. Every level is one folder, so any include between two folders
# that goes up is caught. It fails too on a folder's internal header
# included from outside that folder, even from a folder above it, a test or
# a benchmark, naming the file and the folder the header is for.
#   bash tests/tools/include_order_check_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/tools/check_include_order.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$check" "$root" >/dev/null || { echo "the check fails on the tree itself"; exit 1; }

status=0
mkdir -p "$work/tree"
for d in src app tests bench fuzz; do cp -r "$root/$d" "$work/tree/$d"; done
plant() {  # plant FILE INCLUDE WORDS...: the check must fail naming FILE and each of WORDS
  local file=$1 include=$2
  shift 2
  cp "$root/$file" "$work/tree/$file"  # the file as it is, then the one planted include
  printf '#include "%s"\n' "$include" >>"$work/tree/$file"
  local out
  if out=$(bash "$check" "$work/tree" 2>&1); then
    echo "FAIL: an include of $include planted in $file passed the check"
    status=1
    return
  fi
  for word in "$file" "$@"; do
    if ! grep -qF -- "$word" <<<"$out"; then
      echo "FAIL: the check's report on $include in $file does not say \"$word\":"
      echo "$out"
      status=1
    fi
  done
  cp "$root/$file" "$work/tree/$file"
}

# Each a file and an include above it, then what the report must say.
plant src/core/kernel/engine.cpp core/physics/physics_system.h "core/kernel may not include core/physics"
plant src/core/kernel/routine.cpp core/ui/ui_system.h "core/kernel may not include core/ui"
plant src/core/physics/physics_system.cpp core/render/render_system.h "core/physics may not include core/render"
plant src/core/log/log.cpp core/kernel/scene.h "core/log may not include core/kernel"
plant src/play/game_controller.cpp game/game_session.h "play may not include game"
plant src/core/render/render_system.cpp core/data/internal/data_files_internal.h "core/data/internal/ is for core/data/ alone"
plant src/game/game_session.cpp core/kernel/internal/scene_loader.h "core/kernel/internal/ is for core/kernel/ alone"
plant tests/core/data/data_files_test.cpp core/data/internal/data_files_internal.h "core/data/internal/ is for core/data/ alone"
plant bench/kernel_bench.cpp core/kernel/internal/scene_loader.h "core/kernel/internal/ is for core/kernel/ alone"

[ "$status" -eq 0 ] && echo "the include-order check fails on every planted include that reaches up or into another folder's internal header"
exit "$status"
