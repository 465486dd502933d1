#!/usr/bin/env bash
# Builds the benchmarks and the client optimised (RelWithDebInfo) in build-bench/, apart
# from the test build, runs every Google Benchmark program (arguments go to each), then
# measures start-up with bench/startup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OSTRIM_BENCH_BUILD_DIR:-$root/build-bench}"
"$root/scripts/setup.sh"
OSTRIM_BUILD_DIR="$build" OSTRIM_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" -DOSTRIM_BUILD_TESTS=OFF
# Debian's libbenchmark is itself compiled without NDEBUG, so each program prints "Library
# was built as DEBUG"; the code measured here is built with -O2 -DNDEBUG all the same.
for program in "$build"/bench/bench_*; do
  if [ -f "$program" ] && [ -x "$program" ]; then "$program" "$@"; fi
done
"$root/bench/startup.sh" "$build"
