#!/usr/bin/env bash
# Fails on any include in src/ that reaches up: a folder includes only its own
# level and the levels below it, in the order written here, so the engine
# reads from the bottom up and a change to a low folder cannot need a high
# one. Each offending include is listed with its file, line and the include
# itself. A folder of src/ or src/core/ that is not in the order fails too:
# place it where its includes put it. A header in a folder's internal/
# (core/data/internal/…) is that folder's own: an include of it from anywhere
# else (another folder of src/, the executable, a test, a benchmark, a fuzz
# target) fails as well.
#   bash tools/check_include_order.sh      exit 0 when every include goes down
#   bash tools/check_include_order.sh DIR  the same for the tree at DIR (its src/)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Lowest first, one level a line. Small services; the kernel; the facilities
# built on it, each above what it uses; the file that assembles the standard
# facilities; then the game, which sits above the whole engine layer, and
# the session that puts it together.
#
# Every level is one folder. The kernel is one folder because what is in it
# is bound both ways: a scene object reaches its scene and its engine (that
# is how a component finds its services), the engine owns the scenes, a
# message carries object handles while objects send messages, reflection
# builds components and reads their settings, and a component's routines run
# on the engine's scheduler. Within it the files read in this order, each
# mostly on those before it: routines; values, message names and dispatch;
# reflection (types, operations, fields and codecs); handles, components and
# scene objects; scenes, their data and loading; the engine.
levels=(
  "core/math"          # vectors, number formatting
  "core/log"
  "core/util"          # small utilities shared by every layer (string hashing)
  "core/random"
  "core/data"          # the only way to the game's data files
  "core/prefs"
  "core/time"
  "core/device"
  "core/host"
  "core/input"
  "core/kernel"        # routines, messages, reflection, objects, scenes, the engine
  "core/physics"
  "core/anim"
  "core/audio"
  "core/render"        # draws the world; reads bodies and animations
  "core/sleep"         # puts trees far from the camera to sleep: above the systems it pauses
  "core/ui"            # laid out and drawn through the renderer
  "core/debug"         # shows what physics, rendering and the UI hold
  "core/modules"       # assembles physics, animation, rendering, sleep, UI and audio into an engine
  "progress"           # the table of keys the game keeps, shared by the menus and play
  "ads"
  "menus"
  "objects"
  "play"
  "autoplay"
  "game"               # the session: the whole game put together, as every run builds it
)

declare -A rank
for i in "${!levels[@]}"; do
  for f in ${levels[$i]}; do rank[$f]=$i; done
done

# The folder an include or a file path names: core/<name> or a game folder.
folder_of() {
  local p=$1
  if [[ $p == core/* ]]; then
    p=${p#core/}
    echo "core/${p%%/*}"
  else
    echo "${p%%/*}"
  fi
}

status=0
for dir in src/core/*/ src/*/; do
  [[ $dir == src/core/ ]] && continue
  f=$(folder_of "${dir#src/}")
  if [[ -z ${rank[$f]+set} ]]; then
    echo "$f is not in the folder order of tools/check_include_order.sh: place it above what it includes"
    status=1
  fi
done

# Includes naming any folder of the order: core/… and every game folder.
tops=$(for level in "${levels[@]}"; do for f in $level; do echo "${f%%/*}"; done; done | sort -u | paste -sd'|')

count=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  included=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$rest")
  from=$(folder_of "${file#src/}")
  to=$(folder_of "$included")
  [[ -z ${rank[$from]+set} || -z ${rank[$to]+set} || $from == "$to" ]] && continue
  if (( rank[$to] > rank[$from] )); then
    echo "$file:$line: #include \"$included\": $from may not include $to, which is above it"
    count=$((count + 1))
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"('"$tops"')/' src \
           --include='*.h' --include='*.cpp' | sort -t: -k1,1 -k2,2n || true)

# Internal headers: only the files of their own folder (and of its internal/) include them.
inside=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  included=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$rest")
  owner="src/${included%%/internal/*}/"
  [[ $file == "$owner"* && ${file#"$owner"} != */*/* && ( ${file#"$owner"} != */* || ${file#"$owner"} == internal/* ) ]] && continue
  echo "$file:$line: #include \"$included\": a header of ${owner#src/}internal/ is for ${owner#src/} alone"
  inside=$((inside + 1))
  status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/internal/' src app tests bench fuzz \
           --include='*.h' --include='*.cpp' 2>/dev/null | sort -t: -k1,1 -k2,2n || true)

if [ "$status" -eq 0 ]; then
  echo "every include in src/ goes to its own folder or one below it, and every internal header stays in its folder"
else
  [ "$count" -gt 0 ] && echo "$count include(s) reach up"
  [ "$inside" -gt 0 ] && echo "$inside include(s) of another folder's internal header"
fi
exit "$status"
