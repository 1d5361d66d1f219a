# The seed table's two halves, shared by tools/arm64.sh and tools/web.sh:
# running the game's headless summaries in parallel, and comparing two of
# them with the wall time (the only field that may differ) left out.
#
#   source tools/seed_table.sh
#   printf 'KIND NAME COMMAND...\n' ... | seed_table_run WHO TABLE JOBS
#       runs every line's COMMAND, JOBS at a time, its output into
#       TABLE/NAME.KIND.out and .err; a run that fails is reported as
#       "WHO: KIND run of seed NAME failed:" with the end of its .err, and
#       fails the whole (a COMMAND may be an exported shell function)
#   seed_table_same LABEL FILE_A FILE_B NAME_A NAME_B
#       prints "LABEL same: SUMMARY", or "LABEL differs:" with both
#       summaries, and then returns 1

seed_table_run_one() {
  local who="$1" table="$2" kind="$3" name="$4"
  shift 4
  if ! "$@" >"$table/$name.$kind.out" 2>"$table/$name.$kind.err"; then
    echo "$who: $kind run of seed $name failed:" >&2
    tail -n 20 "$table/$name.$kind.err" >&2
    return 1
  fi
}

seed_table_run() {
  local who="$1" table="$2" jobs="$3"
  export -f seed_table_run_one
  xargs -P "$jobs" -L 1 bash -c 'seed_table_run_one "$@"' _ "$who" "$table"
}

seed_table_same() {
  local label="$1" a="$2" b="$3" name_a="$4" name_b="$5" left right
  left=$(sed -E 's/, "wallSeconds": [0-9.]+//' "$a")
  right=$(sed -E 's/, "wallSeconds": [0-9.]+//' "$b")
  if [ -z "$left" ] || [ "$left" != "$right" ]; then
    echo "$label differs:"
    printf '  %-8s%s\n' "$name_a:" "$left" "$name_b:" "$right"
    return 1
  fi
  echo "$label same: $left"
}
