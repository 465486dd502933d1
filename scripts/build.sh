#!/usr/bin/env bash
# Configures and builds into build/ (CMake + Ninja). OSTRIM_BUILD_DIR and OSTRIM_BUILD_TYPE
# choose another folder and build type; OSTRIM_TARGETS builds only the targets named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build}"
jobs="${OSTRIM_JOBS:-$(nproc)}"
if [ ! -f "$build/build.ninja" ]; then
  # clang compiles this code base (Qt, coroutines) in about half the time gcc takes.
  if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null; then export CXX=clang++; fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${OSTRIM_BUILD_TYPE:-Debug}" "$@"
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" ${OSTRIM_TARGETS:+--target $OSTRIM_TARGETS}
