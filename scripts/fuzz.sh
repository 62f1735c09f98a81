#!/usr/bin/env bash
# fuzz.sh [seconds] [target...]: builds the libFuzzer targets with clang in build-fuzz
# and runs each (every target without names) for the given seconds (20 by default) on
# its seed corpus. New inputs go to <build>/corpus/<target>/, the seeds in
# tests/fuzz/corpus/ stay as they are. A crash, leak, hang or sanitizer report keeps
# its input in <build>/findings/<target>/ and makes the run fail.
# FUZZ_JOBS (default 1) targets run at once, each at the lowest priority; FUZZ_BUILD=0
# runs what the build folder holds without building first; FUZZ_DIR names another
# build folder with the targets (the sanitizer build of scripts/test.sh --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}; shift || true
fdir=${FUZZ_DIR:-build-fuzz}
if [ "${FUZZ_BUILD:-1}" != 0 ]; then
  CC=clang CXX=clang++ scripts/build.sh "$fdir" -DQUILLET_FUZZ=ON -DQUILLET_X11=OFF \
    -DQUILLET_TESTS=OFF -DQUILLET_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$fdir/tests/fuzz" -maxdepth 1 -type f -name '*_fuzz' -executable -printf '%f\n' | sort)
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp
run_one() {
  local t=$1 seeds=tests/fuzz/corpus/$1 work=$fdir/corpus/$1 found=$fdir/findings/$1
  mkdir -p "$work" "$found"
  local dict=()
  [ -f "tests/fuzz/${t%_fuzz}.dict" ] && dict=(-dict="tests/fuzz/${t%_fuzz}.dict")
  # The seeds are read, never written: libFuzzer adds what it finds to the first folder.
  if nice -n 19 "$fdir/tests/fuzz/$t" "$work" "$seeds" "${dict[@]}" -max_total_time="$seconds" \
      -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$found/" >"$fdir/$t.log" 2>&1; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$fdir/$t.log" | awk '{print $2}') runs," \
      "$(grep -oE 'cov: [0-9]+' "$fdir/$t.log" | tail -1) edges, no finding"
  else
    echo "$t: FINDING, see $fdir/$t.log and $found/"
    tail -n 40 "$fdir/$t.log"
    return 1
  fi
}
failed=0
jobs=${FUZZ_JOBS:-1}
running=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
