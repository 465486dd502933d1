#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${OSTRIM_BUILD_DIR:-$root/build}"
for extra in "$root"/scripts/test.d/*.sh; do
  [ -e "$extra" ] && bash "$extra"
done
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
