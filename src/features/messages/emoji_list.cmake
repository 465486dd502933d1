# Turns Debian's emoji test file (unicode-data) into the picker's list: a "G<tab>group" line
# for each group, then one "emoji<tab>name" line per fully-qualified emoji, in the file's order.
#   cmake -DIN=<emoji-test.txt> -DOUT=<list> -P emoji_list.cmake
file(READ "${IN}" content)
# The file's fields are separated by ";", which CMake takes for list separators.
string(REPLACE ";" "|" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(out "")
set(group "")
foreach(line IN LISTS lines)
  if(line MATCHES "^# group: (.+)$")
    set(group "${CMAKE_MATCH_1}")
    if(NOT group STREQUAL "Component")
      string(APPEND out "G\t${group}\n")
    endif()
  elseif(NOT group STREQUAL "Component" AND line MATCHES "\\| fully-qualified +# ([^ ]+) E[0-9.]+ (.+)$")
    string(APPEND out "${CMAKE_MATCH_1}\t${CMAKE_MATCH_2}\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${out}")
