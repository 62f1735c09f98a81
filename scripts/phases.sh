# Sourced by scripts/test.sh and .ci/run: the time of each phase of a run, and the tests
# that needed a second try, gathered in two files that the run's closing note prints.
# QUILLET_TIMES and QUILLET_RETRIES name the files; a script that finds them unset makes
# them (phases_own) and prints the note when it ends.

# phases_own: makes the two files when the caller gave none, and the note at the end.
phases_own() {
  [ -n "${QUILLET_TIMES:-}" ] && return 0
  QUILLET_TIMES=$(mktemp) QUILLET_RETRIES=$(mktemp)
  export QUILLET_TIMES QUILLET_RETRIES
  QUILLET_RUN_START=$SECONDS
  trap 'rc=$?; phases_note "$rc"; rm -f "$QUILLET_TIMES" "$QUILLET_RETRIES"; exit $rc' EXIT
}

# phase <name> <command...>: runs the command and notes how long it took.
phase() {
  local name=$1 t0=$SECONDS rc=0 line
  shift
  "$@" || rc=$?
  line=$(printf '%-34s %3dm%02ds%s' "$name" $(((SECONDS - t0) / 60)) $(((SECONDS - t0) % 60)) \
    "$([ "$rc" = 0 ] || echo "  (failed, status $rc)")")
  echo "== time: $line"
  echo "$line" >>"$QUILLET_TIMES"
  return "$rc"
}

# phases_note <status>: the times of the phases and the tests that needed a second try.
phases_note() {
  local total=$((SECONDS - ${QUILLET_RUN_START:-0}))
  echo
  echo "== Phases ($([ "$1" = 0 ] && echo passed || echo "FAILED, status $1"))"
  cat "$QUILLET_TIMES"
  printf '%-34s %3dm%02ds\n' "in all" $((total / 60)) $((total % 60))
  if [ -s "$QUILLET_RETRIES" ]; then
    echo "== Tests that needed a second try: $(grep -c '^[^ ]' "$QUILLET_RETRIES")"
    cat "$QUILLET_RETRIES"
  else
    echo "== Tests that needed a second try: none"
  fi
}
