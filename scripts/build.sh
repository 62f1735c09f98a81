#!/usr/bin/env bash
# build.sh [build-dir] [extra cmake args...]: configures and builds Quillet with Ninja.
# Compiles through ccache where it is installed, with paths relative to the checkout,
# so that other checkouts and later builds on the same machine reuse the objects.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
