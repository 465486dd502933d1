#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test through CTest
# (offscreen). The test build (build-check/, or OSTRIM_BUILD_DIR) is optimised as the
# shipped client is, keeps its assertions and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer, so a fault that only optimised code shows, a lifetime cut
# short or undefined behaviour fails a test. scripts/test.d/ adds the other checks (the
# record readers' fuzzing, GCC without the precompiled header, the Windows-only sources).
# OSTRIM_JOBS caps the build's and the tests' parallel jobs (all cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export OSTRIM_BUILD_DIR="${OSTRIM_BUILD_DIR:-$root/build-check}"
OSTRIM_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" -DOSTRIM_ASSERTIONS=ON -DOSTRIM_SANITIZE=ON
for extra in "$root"/scripts/test.d/*.sh; do
  [ -e "$extra" ] && bash "$extra"
done
export QT_QPA_PLATFORM=offscreen
cd "$OSTRIM_BUILD_DIR"
ctest --output-on-failure -j "${OSTRIM_JOBS:-$(nproc)}" --timeout 600
