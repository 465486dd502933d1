# The build the test command runs the suite on (scripts/test.sh): optimised as the shipped
# client is (RelWithDebInfo), with assertions kept, and on request under AddressSanitizer
# and UndefinedBehaviorSanitizer. Faults that only optimised code shows (a lifetime cut
# short, undefined behaviour the optimiser exploits, an order it changes) then fail a test
# instead of hiding in a Debug build.
option(OSTRIM_ASSERTIONS "Keep Q_ASSERT, assert and the standard library's checks in an optimised build" OFF)
option(OSTRIM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# What every test process (and every process a test starts) runs with under the sanitizers.
set(OSTRIM_TEST_ENVIRONMENT "")

if(OSTRIM_ASSERTIONS)
  # The build type's NDEBUG and Qt's QT_NO_DEBUG come before these on the command line.
  add_compile_options(-UNDEBUG -UQT_NO_DEBUG -D_GLIBCXX_ASSERTIONS)
  # Line tables name the file and line in every report and build far faster than full
  # debug information (a later -g level replaces the build type's -g).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endif()

if(OSTRIM_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
    message(FATAL_ERROR "OSTRIM_SANITIZE needs clang or gcc")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang 14 cannot emit the check of calls through function pointers together with
    # AddressSanitizer in coroutine code ("Cannot represent a difference across sections").
    add_compile_options(-fno-sanitize=function)
  endif()
  add_link_options(-fsanitize=address,undefined)
  # Leaks are not looked for: Qt and the test harness keep objects until exit on purpose.
  # A report ends the process with a failure, and names the line.
  set(OSTRIM_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/asan.supp"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/ubsan.supp")
endif()
