#!/usr/bin/env bash
# Everything the user presses like a button stands on the kit's one base, Pressable
# (src/shared/widgets/pressable.h), which owns the focus, the keys, the hover, the focus ring
# and what a screen reader hears. Told by what the compiled classes derive from: the
# meta-objects moc wrote for src/ in the test build (OSTRIM_BUILD_DIR) name each class's base,
# and a class of the client whose base is one of the toolkit's buttons, other than Pressable
# itself, fails this step. (A button without Q_OBJECT has no meta-object; the kit's buttons
# all have one.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
lists=$(find "$build/src" -path '*_autogen/mocs_compilation*.cpp' 2>/dev/null | sort)
[ -n "$lists" ] || { echo "button base check: no moc output under $build/src (build first)" >&2; exit 1; }
bad=""
count=0
while read -r list; do
  dir=$(dirname "$list")
  # Only the meta-objects the build still compiles: a removed header's moc file may linger.
  while read -r moc; do
    [ -f "$dir/$moc" ] || continue
    count=$((count + 1))
    found=$(awk '
      /const QMetaObject [A-Za-z0-9_:]+::staticMetaObject = / { match($0, /QMetaObject [A-Za-z0-9_:]+::staticMetaObject/); cls = substr($0, RSTART + 12, RLENGTH - 30) }
      /SuperData::link<(QAbstractButton|QPushButton|QToolButton|QCheckBox|QRadioButton|QCommandLinkButton)::staticMetaObject>/ {
        match($0, /link<[A-Za-z]+::/); base = substr($0, RSTART + 5, RLENGTH - 7)
        if (cls != "ostrim::detail::Pressable") print cls " derives from " base
      }' "$dir/$moc")
    [ -n "$found" ] && bad+="$found (moc of $(basename "$moc" .cpp | sed 's/^moc_//').h)"$'\n'
  done < <(sed -nE 's/^#include "([^"]+)"/\1/p' "$list")
done <<<"$lists"
if [ -n "$bad" ]; then
  echo "buttons that rebuild the kit's button base (derive from ostrim::detail::Pressable, shared/widgets/pressable.h):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "button base: $count meta-object file(s); every button derives from Pressable"
