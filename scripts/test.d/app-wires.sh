#!/usr/bin/env bash
# The application (src/app and main) wires the features together: it places their screens,
# routes between them and hands one feature's event to another's command. It sends nothing
# itself and keeps no preference of its own. Told by what the compiled code calls: an object
# file of src/app or main in the test build (OSTRIM_BUILD_DIR) fails this step when it
#   - reaches the network layer's senders: the REST client and its HTTP, the realtime
#     connection, an upload, a download, or a network manager of its own;
#   - builds a feature's request (the *_endpoints calls are for the notifiers that send them);
#   - touches the preference store other than in the window's start options, which main reads
#     before the container and its holders exist (the rest reads the holders).
# Rebuilding a holder is the holder rebuild check's (holder-rebuilds.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
# shellcheck source=lib/compiled_objects.sh
. "$root/scripts/test.d/lib/compiled_objects.sh"
objects=$(compiled_objects "$build") || { echo "application wiring check: cannot read the build" >&2; exit 1; }
senders='ostrim::(ApiClient|HttpClient|RealtimeManager|RealtimeSocket|UploadService|BoundedDownload|Downloader)::|ostrim::apiClientOf\(|QNetworkAccessManager::'
bad=""
checked=0
while read -r object source; do
  case "$source" in
    src/app/* | src/main.cpp) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  undefined=$(undefined_symbols "$object")
  if found=$(grep -oE "$senders" <<<"$undefined" | sort -u | tr '\n' ' '); [ -n "$found" ]; then
    bad+="$source: sends through the network layer itself ($found); call a command of the feature's notifier"$'\n'
  fi
  if found=$(grep -oE 'ostrim::[a-z_]+_endpoints::' <<<"$undefined" | sort -u | tr '\n' ' '); [ -n "$found" ]; then
    bad+="$source: builds a feature's request ($found); call a command of the feature's notifier"$'\n'
  fi
  prefs=$(grep -oE 'ostrim::PreferenceStore::[A-Za-z_]+' <<<"$undefined" | sort -u || true)
  case "$source" in
    # main hands the store to the start options and reads nothing of it itself.
    src/main.cpp) prefs=$(grep -v '::instance$' <<<"$prefs" || true) ;;
    src/app/window_setup.cpp) prefs="" ;;
  esac
  if [ -n "$prefs" ]; then
    bad+="$source: reads or writes the preference store ($(tr '\n' ' ' <<<"$prefs")); read prefsProvider or the setting's own holder"$'\n'
  fi
done <<<"$objects"
if [ -n "$bad" ]; then
  echo "the application wires the features and does their work itself:" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "application wiring: $checked object file(s) of src/app and main; none sends, builds a request or reads the preference store past its holders"
