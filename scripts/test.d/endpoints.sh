#!/usr/bin/env bash
# Each feature's REST requests are built in its one *_endpoints file; the rest of the code
# sends what those build. Told by what the compiled code calls, not by its words: the
# symbols of each object file of src/ in the test build (OSTRIM_BUILD_DIR). An object
# fails this step when it
#   - calls the REST client's path methods (ApiClient::get/post/patch/del), which only the
#     client itself and the tests use, or
#   - builds a request (ApiRequest's constructors are out of line for this) and is no
#     *_endpoints file, unless it is the client's own token refresh or a file of core that
#     never reaches the REST client (a plain download names its address in its failures).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
# shellcheck source=lib/compiled_objects.sh
. "$root/scripts/test.d/lib/compiled_objects.sh"
objects=$(compiled_objects "$build") || { echo "endpoints check: cannot read the build" >&2; exit 1; }
bad=""
checked=0
while read -r object source; do
  undefined=$(undefined_symbols "$object")
  checked=$((checked + 1))
  if [ "$source" != src/core/network/api_client.cpp ] &&
     grep -qE 'ostrim::ApiClient::(get|post|patch|del)\(' <<<"$undefined"; then
    bad+="$source: calls the REST client with a path (ApiClient::get/post/patch/del); send a request built by the feature's *_endpoints file"$'\n'
  fi
  if grep -qE 'ostrim::ApiRequest::ApiRequest\((QByteArray|\))' <<<"$undefined"; then
    case "$source" in
      *_endpoints.cpp | src/core/network/api_client.cpp) ;;
      src/core/*)
        if grep -qE 'ostrim::ApiClient::' <<<"$undefined"; then
          bad+="$source: builds a REST request and sends it itself; build it in an *_endpoints file"$'\n'
        fi ;;
      *) bad+="$source: builds a REST request outside an *_endpoints file; move it into its feature's *_endpoints file"$'\n' ;;
    esac
  fi
done <<<"$objects"
if [ -n "$bad" ]; then
  echo "REST requests outside the endpoints files (each feature's requests are built in its one *_endpoints file):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "endpoints: $checked object file(s); REST requests are built only in *_endpoints files"
