#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on a seed corpus made from the project's own
# files. Fails on any crash, leak, hang or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
source tools/debian_apt.sh
apt_install_missing clang-14 libclang-rt-14-dev

build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPL_FUZZ=ON -DPL_BUILD_TESTS=OFF -DPL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target scene_loader_fuzz project_fuzz path_list_fuzz host_answer_fuzz data_file_fuzz replay_fuzz

seconds="${FUZZ_SECONDS:-60}"
corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"/{scene_loader,project,path_list,host_answer,data_file,replay}
# Named after their whole path: the test data holds scenes of the same names
# as the shipped ones, which must not take their place.
for f in $(find data/scenes data/templates tests/data -name '*.json' ! -name 'project.json'); do
  cp "$f" "$corpus/scene_loader/$(echo "$f" | tr / _)"
done
# Each shipped template also as the one root of a scene, so that mutations
# start from objects the game really builds, not from a refused document.
for f in data/templates/*.json; do
  printf '{"objects": [%s]}' "$(cat "$f")" > "$corpus/scene_loader/scene-of-$(basename "$f")"
done
n=0; for f in $(find data tests/data -name 'project.json'); do cp "$f" "$corpus/project/$n.json"; n=$((n+1)); done
n=0; for f in $(find tests/data/ads -name '*.txt') data/Assets/*/*.txt; do [ -f "$f" ] && cp "$f" "$corpus/path_list/$n.txt"; n=$((n+1)); done
cp data/sprites/icon_play.png data/sounds/click.wav "$corpus/data_file/"
(cd data && cmake -E tar cf "../$corpus/data_file/small.zip" --format=zip -- project.json anims/uiBob.json)
printf 'Reward' > "$corpus/host_answer/reward"
printf 'fail' > "$corpus/host_answer/fail"
printf 'AdEmpty\0ReceiveRewardFromAndroid\0Reward' > "$corpus/host_answer/full"
# Recordings: a whole one with every kind of line, and the smallest one.
printf 'pillarleap-input 1\n# a run\nseed 7\ndata fnv1a64:0123456789abcdef\nscene Game\nsize 540x960\npref int 2 CurrentPlayer\npref float 12.5 Tokens\n5 press Cancel\n5 release Cancel\n30 press Jump\n31 pointer-down 3 270.5 812\n31 pointer-move 3 271 812\n32 pointer-up 3 271 812\n40 release Jump\n50 click GameOverCanvas/ButtonContinue\n60 focus-lost\n70 focus-gained\n80 end\n' > "$corpus/replay/whole"
printf 'pillarleap-input 1\nseed 1\ndata v1\nscene Game\nsize 64x64\n1 end\n' > "$corpus/replay/smallest"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in scene_loader project path_list host_answer data_file replay; do
  echo "== fuzzing $target for ${seconds}s"
  # Scenes are played for hundreds of frames, and the shipped ones run to
  # tens of kilobytes: the scene target takes inputs up to 64 KiB.
  max_len=()
  [ "$target" = scene_loader ] && max_len=(-max_len=65536)
  if ! "$build/fuzz/${target}_fuzz" "${max_len[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/${target}-" "$corpus/$target" 2>"$build/${target}.log"; then
    echo "fuzz target $target failed; see $build/${target}.log"
    tail -n 40 "$build/${target}.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/${target}.log" || true
done
exit $status
