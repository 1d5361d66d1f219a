#!/usr/bin/env bash
# A run of any length plays like its first hour: the bot at skill 1 plays
# `--seconds 1000000` (LONG_SECONDS) and one hour headless, each under
# /usr/bin/time; fails unless the long run's peak resident memory is within
# 10 % of the hour's and it still lands in its last game hour about as often
# as the hour-long run did in its one (within 10 %). Prints both summary
# lines and the figures. Uses the game already built in build/ (BUILD_DIR),
# building it first unless LONG_NO_BUILD=1. About two minutes of wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
seconds="${LONG_SECONDS:-1000000}"
if [ "${LONG_NO_BUILD:-0}" != 1 ]; then
  BUILD_DIR="$build" BUILD_TARGETS=pillarleap bash tools/build.sh >/dev/null
fi
game="$build/app/pillarleap"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {  # name seconds
  /usr/bin/time -f '%M' -o "$tmp/$1.rss" "$game" --headless --autoplay --bot-skill 1 --seed 1 --seconds "$2" \
    2>/dev/null | grep '^{' > "$tmp/$1.json"
  echo "$1: $(cat "$tmp/$1.json")"
}
run hour 3600
run long "$seconds"
field() { sed -n "s/.*\"$2\": \([0-9]*\).*/\1/p" "$tmp/$1.json"; }
hourRss=$(cat "$tmp/hour.rss"); longRss=$(cat "$tmp/long.rss")
hourLandings=$(field hour landingsLastHour); longLandings=$(field long landingsLastHour)
echo "peak memory: one hour ${hourRss} KiB, ${seconds} s ${longRss} KiB"
echo "landings in the last game hour: one hour ${hourLandings}, ${seconds} s ${longLandings}"
status=0
if [ $((longRss * 10)) -gt $((hourRss * 11)) ]; then
  echo "long_run.sh: the long run's peak memory is more than 10 % above the hour's" >&2; status=1
fi
if [ $((longLandings * 10)) -lt $((hourLandings * 9)) ]; then
  echo "long_run.sh: the long run lands less than 90 % as often in its last hour" >&2; status=1
fi
exit "$status"
