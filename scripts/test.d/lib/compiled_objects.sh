# shellcheck shell=bash
# Sourced by the checks that read what the compiled code calls.
# compiled_objects <build folder>: one line per object file of src/ in that build, "object
# source" (the source relative to the repository, e.g. src/features/auth/auth_notifier.cpp);
# fails, naming the folder, when the build has none.
compiled_objects() {
  local build=$1 object rel source listed=0
  [ -d "$build/src" ] || { echo "no $build/src (build first)" >&2; return 1; }
  while read -r object; do
    # build/src/features/auth/CMakeFiles/x.dir/sub/file.cpp.o -> src/features/auth/sub/file.cpp
    rel=${object#"$build"/}
    source="${rel%%/CMakeFiles/*}/${rel#*/CMakeFiles/*.dir/}"
    source=${source%.o}
    # The executable's own main sits beside src/app's folder of the build.
    [ "$(basename "$source")" = main.cpp ] && source=src/main.cpp
    printf '%s %s\n' "$object" "$source"
    listed=1
  done < <(find "$build/src" -path '*/CMakeFiles/*.dir/*' -name '*.cpp.o' ! -name 'mocs_compilation*' | sort)
  [ "$listed" = 1 ] || { echo "no object files under $build/src (build first)" >&2; return 1; }
}
