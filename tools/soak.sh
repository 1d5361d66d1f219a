#!/usr/bin/env bash
# Soak: the autoplay bot plays the real Game scene headless for a simulated
# hour (SOAK_SECONDS, default 3600; seed SOAK_SEED, default 3) in the game
# built with AddressSanitizer and UndefinedBehaviorSanitizer, in the same
# build folder CI's sanitizer run uses (BUILD_DIR, default build-asan).
# The bot plays like a person (SOAK_SKILL, default 0.7: see --bot-skill), so
# the soak goes through every path of a run: deaths, the game-over screen,
# continues, restarts and the statistics saved at each game over, into a
# store file of its own that is checked afterwards.
# Fails on any sanitizer report, a non-zero exit, running past SOAK_TIMEOUT
# wall seconds (default 900), a soak that never died, continued or restarted,
# or a store without the records a game over writes. Prints the bot's line,
# a summary of the runs, deaths, continues and restarts, the stored records,
# the wall time and the resident memory: its peak (VmHWM) and samples of
# VmRSS taken while it runs, so growth over the hour shows. Under
# AddressSanitizer the figures include its shadow memory and the quarantine
# of freed blocks. SOAK_NO_BUILD=1 runs what is already built.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-asan}"
seconds="${SOAK_SECONDS:-3600}"
seed="${SOAK_SEED:-3}"
skill="${SOAK_SKILL:-0.7}"
limit="${SOAK_TIMEOUT:-900}"
interval="${SOAK_SAMPLE_SECONDS:-5}"

if [ "${SOAK_NO_BUILD:-0}" != 1 ]; then
  bash tools/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPL_SANITIZE=ON -DPL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target pillarleap
fi
exe="$build/app/pillarleap"
[ -x "$exe" ] || { echo "soak: no executable at $exe" >&2; exit 1; }

out="$(mktemp -d "${TMPDIR:-/tmp}/pillarleap-soak-XXXXXX")"
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "== soak: ${seconds} simulated seconds, seed ${seed}, bot skill ${skill}, $exe"
start=$(date +%s.%N)
store="$out/prefs.sqlite3"
timeout --signal=KILL "$limit" "$exe" --headless --autoplay --bot-skill "$skill" --seconds "$seconds" --seed "$seed" \
  --prefs "$store" >"$out/stdout" 2>"$out/stderr" &
pid=$!

kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$2/status" 2>/dev/null || true; }
# timeout's child is the game; sample the game itself, not timeout.
game=""
for _ in $(seq 50); do
  game=$(pgrep -P "$pid" -x pillarleap || true)
  [ -n "$game" ] && break
  sleep 0.1
done
hwm=0; first=""; last=""; samples=()
while kill -0 "$pid" 2>/dev/null; do
  if [ -n "$game" ]; then
    rss=$(kb VmRSS "$game"); peak=$(kb VmHWM "$game")
    if [ -n "$rss" ]; then
      now=$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { printf "%.0f", n - s }')
      [ -z "$first" ] && first="$rss"
      last="$rss"
      samples+=("${now}s:$((rss / 1024))MB")
    fi
    [ -n "$peak" ] && [ "$peak" -gt "$hwm" ] && hwm="$peak"
  fi
  sleep "$interval"
done
status=0
wait "$pid" || status=$?
wall=$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }')

cat "$out/stdout"
echo "wall seconds: $wall"
echo "resident memory: peak (VmHWM) $((hwm / 1024)) MB; VmRSS first sample $((${first:-0} / 1024)) MB, last sample $((${last:-0} / 1024)) MB"
# About a dozen samples, evenly spread over the run, are enough to show the trend.
step=$(( (${#samples[@]} + 11) / 12 )); [ "$step" -lt 1 ] && step=1
shown=()
for ((i = 0; i < ${#samples[@]}; i += step)); do shown+=("${samples[$i]}"); done
[ "${#samples[@]}" -gt 0 ] && [ "${shown[-1]}" != "${samples[-1]}" ] && shown+=("${samples[-1]}")
echo "VmRSS samples (wall time): ${shown[*]:-none}"

if [ "$status" -eq 137 ]; then
  echo "soak: still running after ${limit}s wall; lower SOAK_SECONDS or raise SOAK_TIMEOUT" >&2
  exit 1
fi
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Undefined|Leak)" "$out/stderr"; then
  echo "soak: sanitizer report:" >&2
  cat "$out/stderr" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "soak: the game exited with status $status" >&2
  tail -n 40 "$out/stderr" >&2
  exit 1
fi
grep -q '"frames"' "$out/stdout" || { echo "soak: the game printed no result line" >&2; exit 1; }
echo "soak: no sanitizer report"

# What the run went through, from the bot's line; a soak that skipped a path tested less than it claims.
field() { grep -o "\"$1\": [0-9.]*" "$out/stdout" | head -n 1 | awk '{ print $2 }'; }
runs=$(field runs); deaths=$(field deaths); continues=$(field continuesUsed); restarts=$(field restarts)
echo "soak summary: ${runs:-?} runs, ${deaths:-?} deaths, ${continues:-?} continues, ${restarts:-?} restarts" \
  "(median run $(field runSecondsMedian) s, longest $(field runSecondsMax) s)"
missed=()
[ "${deaths:-0}" -gt 0 ] || missed+=("a game over")
[ "${continues:-0}" -gt 0 ] || missed+=("a continue")
[ "${restarts:-0}" -gt 0 ] || missed+=("a restart")

# The statistics a game over saves, read back from the store the game closed.
stored() { sqlite3 "$store" "SELECT value FROM prefs WHERE key = '$1' AND type = 'int'" 2>/dev/null || true; }
high=$(stored GameHighScore); powerups=$(stored TotalPowerups); distance=$(stored LongestDistance)
echo "soak store: GameHighScore ${high:-none}, TotalPowerups ${powerups:-none}, LongestDistance ${distance:-none}"
[ -n "$high" ] && [ "$high" -gt 0 ] && [ -n "$powerups" ] && [ -n "$distance" ] ||
  missed+=("the statistics saved at a game over")
if [ "${#missed[@]}" -gt 0 ]; then
  printf 'soak: the run never reached %s; play longer (SOAK_SECONDS) or with a lower SOAK_SKILL\n' "${missed[@]}" >&2
  exit 1
fi
echo "soak: went through game over, continue, restart and the statistics save"
