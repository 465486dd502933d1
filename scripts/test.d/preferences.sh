#!/usr/bin/env bash
# Preferences are read and written through the container's holders (the preferences
# controller, the boolean and theme holders), so what the settings show is what the client
# obeys. Told by what the compiled code calls: an object file of src/ in the test build
# (OSTRIM_BUILD_DIR) that reaches the store's process-wide instance, other than those
# holders, the start of main (the window is sized before the container exists) and the
# credential and session markers kept in the same file, fails this step.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
[ -d "$build/src" ] || { echo "preferences check: no $build/src (build first)" >&2; exit 1; }
allowed='^src/(core/settings/(preference_store|prefs_controller|bool_pref_notifier)|core/theme/theme_provider|core/storage/(session_marker|token_storage_provider)|main)\.cpp$'
bad=""
checked=0
while read -r object; do
  rel=${object#"$build"/}
  source="${rel%%/CMakeFiles/*}/${rel#*/CMakeFiles/*.dir/}"
  source=${source%.o}
  # The executable's own sources sit in src/app's folder of the build.
  [ "$(basename "$source")" = main.cpp ] && source=src/main.cpp
  checked=$((checked + 1))
  if nm -C --undefined-only "$object" 2>/dev/null | grep -q 'ostrim::PreferenceStore::instance()' &&
     ! grep -qE "$allowed" <<<"$source"; then
    bad+="$source"$'\n'
  fi
done < <(find "$build/src" -path '*/CMakeFiles/*.dir/*' -name '*.cpp.o' ! -name 'mocs_compilation*' | sort)
[ "$checked" -gt 0 ] || { echo "preferences check: no object files under $build/src (build first)" >&2; exit 1; }
if [ -n "$bad" ]; then
  echo "preferences read or written past the container's holders (read prefsProvider or the setting's own holder):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "preferences: $checked object file(s); the store is reached only through the container's holders"
