#!/usr/bin/env bash
# Installs what is missing, builds Quillet with its tests and runs every test.
# test.sh --sanitize runs the tests in an AddressSanitizer + UBSan build made with clang,
# whose libraries also carry the fuzzers' coverage, so that the libFuzzer targets come
# out of the same build (scripts/fuzz.sh runs them from there with FUZZ_DIR=build-asan).
# Each phase's time, and every test that passed only at its second try with what its
# first try printed, close the run (scripts/phases.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/phases.sh
phases_own
sanitize=false
[ "${1:-}" = "--sanitize" ] && sanitize=true
scripts/install-deps.sh --tests
# The optimised build is the one the run command (scripts/run.sh) builds, in the same
# folder: Release, with the tests and benchmarks switched on.
dir=build
name=optimised
args=(-DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=ON -DQUILLET_BENCH=ON)
if $sanitize; then
  dir=build-asan
  name=sanitizer
  export CC=clang CXX=clang++
  args=(-DQUILLET_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON -DQUILLET_FUZZ=ON -DQUILLET_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
# CI (CI=true, as .ci/run sets it) fails on any compiler warning. A configured folder keeps
# the option, so it is always given: a CI run after a local one builds with it too.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
args+=(-DQUILLET_WERROR=$werror)
phase "$name build" scripts/build.sh "$dir" "${args[@]}"
cd "$dir"
mkdir -p Testing

# tests <phase> <ctest arguments...>: runs the tests; those that fail are run once more
# (an office program, a database, a browser or an X server that answered late on a busy
# machine). A test that passes its second try is listed at the end of the run with its
# first try's failure; one that fails twice fails the run.
tests() {
  local label=$1 first="$PWD/Testing/$1-first.xml" again="$PWD/Testing/$1-again.xml" rc=0
  shift
  rm -f "$first" "$again"
  ctest --no-tests=error --output-on-failure "$@" --output-junit "$first" && return 0
  echo "== $label: the tests that failed, once more"
  ctest --output-on-failure "$@" --rerun-failed --output-junit "$again" || rc=$?
  python3 "$root/scripts/ctest-retries.py" "$label" "$first" "$again" >>"$QUILLET_RETRIES"
  return $rc
}

# Twice as many at once as there are cores: many tests wait for a server, a process or a
# timer most of their time.
phase "$name unit tests" tests "$name unit" -j "$(( $(nproc) * 2 ))" --timeout 300 -LE 'e2e|scale'
# Full-scale libraries take a minute each optimised and many under the sanitizers:
# alone, and in the optimised build only.
if ! $sanitize; then
  phase "$name scale" tests "$name scale" -L scale
fi
# The end-to-end tests each run a whole X server, window manager, editor and program:
# fewer at once. The optimised build runs every one. The sanitizer build runs those
# labelled sanitize (tests/e2e/CMakeLists.txt): the cases whose program runs its
# threads (the keyboard's reader, the workers that build a library, downloads, the
# database, the browser's waiter) and ends its life in each way it can, where a fault of
# memory or of threads shows. The cases of windows, menus and the mouse run there in the
# offscreen tests of each folder; an instrumented program typing at a fraction of a
# user's speed proves nothing the optimised one did not.
if $sanitize; then
  phase "$name end-to-end" tests "$name end-to-end" -j 4 --timeout 300 -L sanitize
else
  phase "$name end-to-end" tests "$name end-to-end" -j 4 --timeout 300 -L e2e
fi
