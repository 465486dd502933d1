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
[ -d "$build/src" ] || { echo "endpoints check: no $build/src (build first)" >&2; exit 1; }
found=$(find "$build/src" -path '*/CMakeFiles/*.dir/*' -name '*.cpp.o' ! -name 'mocs_compilation*' | sort)
[ -n "$found" ] || { echo "endpoints check: no object files under $build/src (build first)" >&2; exit 1; }
bad=""
checked=0
while read -r object; do
  # build/src/features/auth/CMakeFiles/x.dir/sub/file.cpp.o -> src/features/auth/sub/file.cpp
  rel=${object#"$build"/}
  source="${rel%%/CMakeFiles/*}/${rel#*/CMakeFiles/*.dir/}"
  source=${source%.o}
  undefined=$(nm -C --undefined-only "$object" 2>/dev/null || true)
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
done <<<"$found"
if [ -n "$bad" ]; then
  echo "REST requests outside the endpoints files (each feature's requests are built in its one *_endpoints file):" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "endpoints: $checked object file(s); REST requests are built only in *_endpoints files"
