#!/usr/bin/env bash
# What a command changes, the command itself makes the holders load again: a view, a widget
# of the kit or the application's wiring that rebuilds a holder (the container's invalidate,
# a holder's invalidateSelf) would know which holders a command touches, and the next caller
# of the command would not. A Retry or a Refresh calls the command of the holder it shows.
# Told by what the compiled code calls: an object file of src/ in the test build
# (OSTRIM_BUILD_DIR) under a presentation/ folder, src/shared/widgets or src/app (main
# included) that reaches either fails this step. Both are out of line in the state
# container, so a call made through an inline helper counts too.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
# shellcheck source=lib/compiled_objects.sh
. "$root/scripts/test.d/lib/compiled_objects.sh"
objects=$(compiled_objects "$build") || { echo "holder rebuild check: cannot read the build" >&2; exit 1; }
bad=""
checked=0
while read -r object source; do
  case "$source" in
    src/features/*/presentation/* | src/shared/widgets/* | src/app/* | src/main.cpp) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  undefined=$(undefined_symbols "$object")
  if grep -qE 'ostrim::state::(Container::invalidateKey|Holder::invalidateSelf)\(' <<<"$undefined"; then
    bad+="$source"$'\n'
  fi
done <<<"$objects"
if [ -n "$bad" ]; then
  echo "views and the wiring rebuild holders themselves (call a command of the feature's notifier or holder, which reloads what it changed):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "holder rebuilds: $checked view, widget and wiring object file(s); none rebuilds a holder itself"
