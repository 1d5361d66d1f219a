#!/usr/bin/env bash
# Fails when code outside the data layer (src/core/data/) opens a file by
# path: on Android the game's data sit inside the APK, where only SDL's file
# API through that layer reaches them, and the layer is also the one place
# that decides what a data path may be. The few opens that are not of game
# data are listed below, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."

# Calls and headers that open or name files on disk.
pattern='std::(i|o)?fstream|<fstream>|\bfopen\(|\bfreopen\(|std::filesystem|<filesystem>|\bIMG_Load(_RW)?\(|\bTTF_OpenFont\(|\bSDL_RWFromFile\(|\bSDL_LoadWAV\(|\bopendir\(|\bopen\([^)]*O_RD'

# file:pattern — why it is not a read of game data.
allowed=(
  'src/core/prefs/sqlite_pref_store.cpp:std::filesystem'  # the player's preference file in the user's data directory
  'src/core/prefs/sqlite_pref_store.cpp:<filesystem>'
  'src/core/prefs/pref_location.cpp:std::filesystem'  # where that file lives, and the move from where older versions kept it
  'src/core/prefs/pref_location.cpp:<filesystem>'
  'src/core/render/png_file.cpp:SDL_RWFromFile('          # loadPng of a screenshot the program wrote itself
  'src/core/render/font.cpp:TTF_OpenFont('                # the system's fallback fonts, and a font path given by code
  'src/autoplay/run_recording.cpp:<fstream>'               # a recording of a run's inputs, where the player names it (--record, --replay)
  'src/autoplay/run_recording.cpp:std::ifstream'
  'src/autoplay/run_recording.cpp:std::ofstream'
  'src/core/render/draw_list.cpp:<filesystem>'            # a frame's drawing calls written where the developer names it (--draw-list)
  'src/core/render/draw_list.cpp:std::filesystem'
  'src/core/render/draw_list.cpp:fopen('
)

status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}; rest=${rest#*:}
  ok=0
  for a in "${allowed[@]}"; do
    [[ "$file" == "${a%%:*}" && "$rest" == *"${a#*:}"* ]] && ok=1
  done
  if [ "$ok" -eq 0 ]; then
    echo "opens a file outside the data layer (read game data through core::DataFiles): $hit"
    status=1
  fi
done < <(grep -rnE "$pattern" src app --include='*.cpp' --include='*.h' | grep -v '^src/core/data/' || true)

[ "$status" -eq 0 ] && echo "no code outside src/core/data opens a data path"
exit "$status"
