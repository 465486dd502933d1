# shellcheck shell=bash
# Sourced by the checks that read what the compiled code calls.
# compiled_objects <build folder>: one line per object file of src/ in that build, "object
# source" (the source relative to the repository, e.g. src/features/auth/auth_notifier.cpp);
# fails, naming the folder, when the build has none. The object of a source that was moved or
# removed may linger in the build: it is left out.
compiled_objects() {
  local build=$1 object rel source listed=0 repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  [ -d "$build/src" ] || { echo "no $build/src (build first)" >&2; return 1; }
  while read -r object; do
    # build/src/features/auth/CMakeFiles/x.dir/sub/file.cpp.o -> src/features/auth/sub/file.cpp
    rel=${object#"$build"/}
    source="${rel%%/CMakeFiles/*}/${rel#*/CMakeFiles/*.dir/}"
    source=${source%.o}
    # The executable's own main sits beside src/app's folder of the build.
    [ "$(basename "$source")" = main.cpp ] && source=src/main.cpp
    [ -f "$repo/$source" ] || continue
    printf '%s %s\n' "$object" "$source"
    listed=1
  done < <(find "$build/src" -path '*/CMakeFiles/*.dir/*' -name '*.cpp.o' ! -name 'mocs_compilation*' | sort)
  [ "$listed" = 1 ] || { echo "no object files under $build/src (build first)" >&2; return 1; }
}

# undefined_symbols <object>: what the object calls from elsewhere, demangled, one a line.
# Read whole before anything searches it: a search that stops at its first match (grep -q)
# would cut nm's output short, and under pipefail that reads as no match.
undefined_symbols() {
  nm -C --undefined-only "$1" 2>/dev/null || true
}
