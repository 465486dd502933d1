#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test through CTest
# (offscreen). The test build is optimised as the shipped client is and keeps its
# assertions, so a fault that only optimised code shows (a lifetime cut short, an order the
# optimiser changes) fails a test. scripts/test.d/ adds the other checks (the record
# readers' fuzzing, GCC without the precompiled header, the Windows-only sources).
#   OSTRIM_SANITIZE=1  the test build also runs under AddressSanitizer and
#                      UndefinedBehaviorSanitizer (build-sanitize/); it costs about as much
#                      again as the rest, so it is not part of every run
#   OSTRIM_BUILD_DIR   another folder for the test build (build-check/ or build-sanitize/)
#   OSTRIM_JOBS        caps the build's and the tests' parallel jobs (all cores by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
if [ "${OSTRIM_SANITIZE:-0}" = 1 ]; then
  export OSTRIM_BUILD_DIR="${OSTRIM_BUILD_DIR:-$root/build-sanitize}"
  sanitize=ON
else
  export OSTRIM_BUILD_DIR="${OSTRIM_BUILD_DIR:-$root/build-check}"
  sanitize=OFF
fi
OSTRIM_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" -DOSTRIM_ASSERTIONS=ON -DOSTRIM_SANITIZE="$sanitize"
for extra in "$root"/scripts/test.d/*.sh; do
  [ -e "$extra" ] && bash "$extra"
done
export QT_QPA_PLATFORM=offscreen
cd "$OSTRIM_BUILD_DIR"
ctest --output-on-failure -j "${OSTRIM_JOBS:-$(nproc)}" --timeout 600
