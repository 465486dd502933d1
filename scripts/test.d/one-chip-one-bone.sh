#!/usr/bin/env bash
# A chip and a placeholder bone are the kit's (src/shared/widgets/chip.h, skeleton.h): a view
# gives them a look, a text, a shape and a size, and does not subclass them to paint them
# its own way. Told by what the compiled classes derive from: the meta-objects moc wrote for
# src/ in the test build (OSTRIM_BUILD_DIR) name each class's base, and a class whose base is
# the kit's Chip, PressableChip or SkeletonBone fails this step. The kit's toast is the one
# base meant to be derived from (each toast places itself or is placed), so it is not listed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
mocs=()
while read -r list; do
  dir=$(dirname "$list")
  # Only the meta-objects the build still compiles: a removed header's moc file may linger.
  while read -r moc; do
    [ -f "$dir/$moc" ] && mocs+=("$dir/$moc")
  done < <(sed -nE 's/^#include "([^"]+)"/\1/p' "$list")
done < <(find "$build/src" -path '*_autogen/mocs_compilation*.cpp' 2>/dev/null | sort)
[ "${#mocs[@]}" -gt 0 ] || { echo "chip and bone check: no moc output under $build/src (build first)" >&2; exit 1; }
bad=$(awk '
  /const QMetaObject [A-Za-z0-9_:]+::staticMetaObject = / { match($0, /QMetaObject [A-Za-z0-9_:]+::staticMetaObject/); cls = substr($0, RSTART + 12, RLENGTH - 30) }
  /SuperData::link<([A-Za-z0-9_]+::)*(Chip|PressableChip|SkeletonBone)::staticMetaObject>/ {
    match($0, /link<[A-Za-z0-9_:]+::staticMetaObject/); print cls " derives from " substr($0, RSTART + 5, RLENGTH - 23)
  }' "${mocs[@]}")
if [ -n "$bad" ]; then
  echo "classes that paint the kit's chip or bone their own way (give the kit piece a look instead):" >&2
  printf '%s\n' "$bad" >&2
  exit 1
fi
echo "chip and bone: ${#mocs[@]} meta-object file(s); no class derives from the kit's chip or bone"
