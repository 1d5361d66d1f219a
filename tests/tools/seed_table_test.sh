#!/usr/bin/env bash
# The seed table's helper checked on stand-in runs: two summaries that differ
# only in wall time are the same, any other difference is reported with both
# summaries, an empty summary never counts as the same, and a run that fails
# fails the whole, naming its kind and seed with the end of what it wrote.
#   bash tests/tools/seed_table_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tools/seed_table.sh"
table="$(mktemp -d)"
trap 'rm -rf "$table"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

game() {  # game SCORE: a summary with a wall time of its own
  echo "{\"score\": $1, \"wallSeconds\": $RANDOM.$RANDOM, \"deaths\": 0}"
}
quiet() { :; }
broken() {
  echo "the data folder is missing" >&2
  return 3
}
export -f game quiet broken

printf '%s\n' "a 1 game 7" "b 1 game 7" "a 2 game 7" "b 2 game 8" "a 3 quiet" "b 3 quiet" |
  seed_table_run test "$table" 4 || fail "runs that all succeed failed"

out=$(seed_table_same "seed 1" "$table/1.a.out" "$table/1.b.out" native wasm) || fail "wall time alone made seed 1 differ: $out"
grep -qF 'seed 1 same: {"score": 7, "deaths": 0}' <<<"$out" || fail "seed 1's line: $out"

if out=$(seed_table_same "seed 2" "$table/2.a.out" "$table/2.b.out" x86-64 arm64); then fail "seed 2 passed: $out"; fi
grep -qF 'seed 2 differs:' <<<"$out" || fail "seed 2's report: $out"
grep -qF '  x86-64: {"score": 7, "deaths": 0}' <<<"$out" || fail "seed 2's first summary: $out"
grep -qF '  arm64:  {"score": 8, "deaths": 0}' <<<"$out" || fail "seed 2's second summary: $out"

if out=$(seed_table_same "seed 3" "$table/3.a.out" "$table/3.b.out" a b); then fail "two empty summaries passed: $out"; fi

if err=$(printf '%s\n' "a 4 game 1" "b 4 broken" | seed_table_run test "$table" 2 2>&1); then
  fail "a failed run passed"
fi
grep -qF "test: b run of seed 4 failed:" <<<"$err" || fail "the failed run is not named: $err"
grep -qF "the data folder is missing" <<<"$err" || fail "the failed run's own words are not shown: $err"

[ "$status" -eq 0 ] && echo "the seed table's helper passes equal runs, reports differing and failed ones"
exit "$status"
