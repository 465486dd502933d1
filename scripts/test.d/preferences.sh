#!/usr/bin/env bash
# Preferences are read and written through the container's holders (the preferences
# controller, and the boolean and theme holders over the controller's store), so what the
# settings show is what the client obeys, and a container has one store. Told by what the compiled code calls: an object file of src/ in the test build
# (OSTRIM_BUILD_DIR) that reaches the store's process-wide instance, other than those
# holders, the start of main (the window is sized before the container exists) and the
# credential and session markers kept in the same file, fails this step.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
allowed='^src/(core/settings/(preference_store|prefs_controller)|core/storage/(session_marker|token_storage_provider)|main)\.cpp$'
# shellcheck source=lib/compiled_objects.sh
. "$root/scripts/test.d/lib/compiled_objects.sh"
objects=$(compiled_objects "$build") || { echo "preferences check: cannot read the build" >&2; exit 1; }
bad=""
checked=0
while read -r object source; do
  checked=$((checked + 1))
  undefined=$(undefined_symbols "$object")
  if grep -q 'ostrim::PreferenceStore::instance()' <<<"$undefined" && ! grep -qE "$allowed" <<<"$source"; then
    bad+="$source"$'\n'
  fi
done <<<"$objects"
if [ -n "$bad" ]; then
  echo "preferences read or written past the container's holders (read prefsProvider or the setting's own holder):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "preferences: $checked object file(s); the store is reached only through the container's holders"
