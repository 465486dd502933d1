# One static library per source folder. Every .cpp/.h below the folder belongs to it,
# so adding a file needs no edit here; the folder's own CMakeLists.txt names its deps.
#   ostrim_add_module(<name> DEPS <targets...>)
function(ostrim_add_module name)
  cmake_parse_arguments(M "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src} ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  ostrim_warnings(${name})
  ostrim_use_pch(${name})
endfunction()

# Precompiled headers. Parsing Qt's headers is most of the cost of compiling a file here, so
# every target shares one precompiled set (the tests a second one). Clang refuses a
# precompiled header whose macro definitions differ from the file's, so every sharing target
# links ostrim_qt, which brings the same Qt definitions to all: a target that needs a Qt
# module not listed there adds it there, not to itself.
option(OSTRIM_PCH "Share precompiled headers between targets (clang only)" ON)
set(_ostrim_pch_headers
  <QByteArray> <QColor> <QDateTime> <QDebug> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QJsonValue> <QList> <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QUrlQuery> <QVariant> <QEvent> <QFont> <QFontMetrics> <QIcon> <QImage> <QPainter> <QPixmap>
  <QAbstractButton> <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPushButton>
  <QScrollArea> <QVBoxLayout> <QWidget> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QWebSocket> <QCoroTask> <QCoroNetworkReply> <QCoroTimer> <QCoroSignal>
  <algorithm> <functional> <map> <memory> <optional> <utility> <variant> <vector>)

function(ostrim_setup_pch)
  if(NOT OSTRIM_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR OSTRIM_FUZZ)
    return()
  endif()
  add_library(ostrim_qt INTERFACE)
  target_link_libraries(ostrim_qt INTERFACE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::WebSockets Qt6::Svg Qt6::DBus Qt6::Concurrent
    Qt6::Multimedia Qt6::HttpServer QCoro6::Core QCoro6::Network QCoro6::WebSockets)
  # The test library without the per-folder path definitions Qt adds for QFINDTESTDATA,
  # which would make every test's definitions differ.
  add_library(ostrim_qttest INTERFACE)
  target_link_libraries(ostrim_qttest INTERFACE ostrim_qt "$<TARGET_LINKER_FILE:Qt6::Test>")
  target_include_directories(ostrim_qttest INTERFACE "$<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>")
  target_compile_definitions(ostrim_qttest INTERFACE QT_TESTLIB_LIB)
  foreach(kind lib test)
    file(WRITE ${PROJECT_BINARY_DIR}/pch/ostrim_pch_${kind}.cpp "")
    add_library(ostrim_pch_${kind} STATIC ${PROJECT_BINARY_DIR}/pch/ostrim_pch_${kind}.cpp)
    # Nothing in it for moc to read; the scan would only warn that the file is empty.
    set_target_properties(ostrim_pch_${kind} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    ostrim_warnings(ostrim_pch_${kind})
  endforeach()
  target_link_libraries(ostrim_pch_lib PUBLIC ostrim_qt)
  target_link_libraries(ostrim_pch_test PUBLIC ostrim_qttest)
  target_precompile_headers(ostrim_pch_lib PRIVATE ${_ostrim_pch_headers})
  target_precompile_headers(ostrim_pch_test PRIVATE ${_ostrim_pch_headers} <QTest> <QSignalSpy>)
  set(OSTRIM_PCH_READY ON PARENT_SCOPE)
endfunction()

# ostrim_use_pch(<target> [TEST])
function(ostrim_use_pch target)
  if(NOT OSTRIM_PCH_READY)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_link_libraries(${target} PRIVATE ostrim_qttest)
    target_precompile_headers(${target} REUSE_FROM ostrim_pch_test)
  else()
    target_link_libraries(${target} PUBLIC ostrim_qt)
    target_precompile_headers(${target} REUSE_FROM ostrim_pch_lib)
  endif()
endfunction()

function(ostrim_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  endif()
endfunction()

# One test executable per area, run by CTest offscreen.
#   ostrim_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT s] [LABELS ...])
function(ostrim_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(OSTRIM_PCH_READY)
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    ostrim_use_pch(${name} TEST)
  else()
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  ostrim_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;${OSTRIM_TEST_ENVIRONMENT};${T_ENV}"
    LABELS "${T_LABELS}")
endfunction()

# Adds every direct child folder of <dir> that has a CMakeLists.txt, so parallel work
# on separate areas never edits a shared list.
function(ostrim_add_children dir)
  file(GLOB _children LIST_DIRECTORIES true ${dir}/*)
  list(SORT _children)
  foreach(child ${_children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
