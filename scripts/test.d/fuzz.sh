#!/usr/bin/env bash
# Fuzzes the record readers for about a minute: clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in its own build folder. Fails on any crash, hang or report;
# the failing input is kept in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DOSTRIM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target fuzz_records -j "${OSTRIM_JOBS:-$(nproc)}"

# The fuzzer adds what it finds to its corpus folder; work on a copy so the committed
# seeds stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/tests/shared/models/fuzz/corpus" "$scratch/corpus"
mkdir -p "$build/artifacts"
log="$build/fuzz.log"
echo "Fuzzing the record readers for ${OSTRIM_FUZZ_SECONDS:-60} s (log: $log)"
if ! "$build/tests/shared/models/fuzz/fuzz_records" -max_total_time="${OSTRIM_FUZZ_SECONDS:-60}" -timeout=10 \
     -artifact_prefix="$build/artifacts/" "$scratch/corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz_records: failure, input kept in $build/artifacts/" >&2
  exit 1
fi
tail -n 1 "$log"
