#!/usr/bin/env bash
# Installs what is missing, builds Quillet with its tests and runs every test.
# test.sh --sanitize runs the same suite in an AddressSanitizer + UBSan build made with
# clang, whose libraries also carry the fuzzers' coverage, so that the libFuzzer targets
# come out of the same build (scripts/fuzz.sh runs them from there with FUZZ_DIR=build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
dir=build
# The run command configures the same folder without tests and benchmarks: switch them back on.
args=(-DQUILLET_TESTS=ON -DQUILLET_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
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
scripts/build.sh "$dir" "${args[@]}"
cd "$dir"
# Twice as many at once as there are cores: many tests wait for a server, a process or a
# timer most of their time. A suite that lost a race with a busy machine (an office
# program or a database server that answered late) is run once more; a suite that fails
# twice fails the run.
ctest --no-tests=error --output-on-failure -j "$(( $(nproc) * 2 ))" --timeout 300 -LE 'e2e|scale' --repeat until-pass:2
# Full-scale libraries take a minute each optimised and many under the sanitizers:
# alone, and in the optimised build only.
if [ "$dir" = build ]; then
  ctest --no-tests=error --output-on-failure -L scale
fi
# The end-to-end tests each run a whole X server, window manager, editor and program:
# fewer at once, and a case that lost a race with a busy machine is tried once more.
# The burst cases check exact output typed at 5 to 80 ms a key, and the measurements time
# phrases of up to 10,000 characters, start-up, CPU and memory: they run in the optimised
# build only (an instrumented program runs at a fraction of a user's speed).
skip=()
[ "$dir" = build ] || skip=(-E 'X11Burst|X11Measure|ProgramMeasure')
ctest --no-tests=error --output-on-failure -j 4 --timeout 300 -L e2e "${skip[@]}" --repeat until-pass:2
