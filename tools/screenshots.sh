#!/usr/bin/env bash
# Regenerates every picture the README shows, headless, from the game's own
# offscreen rendering: docs/screenshots/*.png and docs/screenshots/shapes/*.png.
#
#   bash tools/screenshots.sh        builds the game (only) into build/ first
#   BUILD_DIR=other bash tools/screenshots.sh
#
# Every run gets stores of its own in a scratch folder, so the pictures never
# depend on (or touch) the player's progress: a fresh store for the menus and
# the play scene, and for the characters screen the store a minute of autoplay
# leaves, so that it shows collected tokens.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
if [ ! -d "$build_dir" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build_dir" --target pillarleap
game="$build_dir/app/pillarleap"
out=docs/screenshots
mkdir -p "$out/shapes"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

portrait=1080x1920
wide=2400x1080
landscape=1920x1080

# shot SCENE SIZE FILE [more options]: one picture on a store of its own.
shot() {
  local scene="$1" size="$2" file="$3"
  shift 3
  local store
  store="$(mktemp -u "$scratch/store.XXXXXX")"
  "$game" --headless --scene "$scene" --size "$size" --prefs "$store" --screenshot "$file" "$@" >/dev/null
  echo "$file ($size)"
}
# The play scene just after a landing at level 10, every column moving: the
# bonus label over the character, the power bar under it as the next charge
# begins, the moving columns' caps showing their up-and-down marks.
play=(--autoplay --seed 3 --frames 9656)

played="$scratch/played.sqlite3"
"$game" --headless --autoplay --seed 3 --seconds 60 --prefs "$played" >/dev/null
characters() {
  local copy
  copy="$(mktemp -u "$scratch/characters.XXXXXX")"
  cp "$played" "$copy"
  "$game" --headless --scene Characters --frames 40 --size "$1" --prefs "$copy" --screenshot "$2" >/dev/null
  echo "$2 ($1)"
}

shot MainMenu "$portrait" "$out/MainMenu_portrait.png" --frames 40
shot MainMenu "$wide" "$out/MainMenu_wide.png" --frames 40
shot Game "$portrait" "$out/Game_portrait.png" "${play[@]}"
shot Game "$wide" "$out/Game_wide.png" "${play[@]}"
characters "$portrait" "$out/Characters_portrait.png"
characters "$landscape" "$out/Characters_landscape.png"
shot Statistics "$portrait" "$out/Statistics_portrait.png" --frames 40
shot Statistics "$landscape" "$out/Statistics_landscape.png" --frames 40

# The main menu reached with the pause panel's home button (the play scene
# leaves the time scale at 0 there): two frames a second apart, which differ.
# A replay clicks the button, so the picture is of that very road.
"$game" --headless --scene Game --size 540x960 --frames 2 --record "$scratch/header.txt" >/dev/null
home() {
  { head -n 3 "$scratch/header.txt"; printf 'scene Game\nsize %s\n3 click PauseCanvas/Panel/ButtonHome\n%s end\n' "$portrait" "$1"; } > "$scratch/home.txt"
  "$game" --headless --replay "$scratch/home.txt" --screenshot "$2" >/dev/null
  echo "$2 ($portrait)"
}
home 40 "$out/MainMenu_from_pause_1.png"
home 100 "$out/MainMenu_from_pause_2.png"

# Every screen shape: the widest, the squarest and a tall phone.
shot Game 2560x1080 "$out/shapes/Game_2560x1080.png" "${play[@]}"
shot MainMenu 1024x768 "$out/shapes/MainMenu_1024x768.png" --frames 30
shot Game 1080x2400 "$out/shapes/Game_1080x2400.png" "${play[@]}"
