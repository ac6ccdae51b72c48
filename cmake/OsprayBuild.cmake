# Shared build helpers: compile flags, area libraries, tests and fuzz targets.

set(OSPRAY_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Log messages carry their source file, line and function in every build
# type and every area, so that log lines can show where they were raised,
# whichever libraries an area links.
add_compile_definitions(QT_MESSAGELOGCONTEXT)

if(OSPRAY_SANITIZE)
  set(OSPRAY_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${OSPRAY_SANITIZER_FLAGS})
  add_link_options(${OSPRAY_SANITIZER_FLAGS})
  # Keep sanitizer builds quick to build and run: line tables are enough
  # for readable sanitizer stacks.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")
  endif()
endif()

# Sanitizer options of every test and fuzz replay (and of the programs they
# start, which inherit them): leaks are reported and fail the run, except
# those inside third-party libraries that cmake/lsan.supp lists. Tests unwind
# allocation stacks by frame pointers (fast; through Qt, which keeps none, a
# stack ends at the Qt function that allocated). The fuzz replays are short
# and unwind in full, so that an entry can name a frame deep inside Qt.
set(OSPRAY_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
set(OSPRAY_UBSAN_OPTIONS "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
set(OSPRAY_TEST_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1" ${OSPRAY_LSAN_OPTIONS} ${OSPRAY_UBSAN_OPTIONS})
# Qt's X11 platform loads Mesa's GLX integration even for programs that
# never draw with OpenGL (none of ours do); it leaks at start-up and is
# unloaded before the leak report can name it, so no suppression can match.
# Every test, and the viewer the end-to-end test starts, keeps it out.
set(OSPRAY_TEST_DISPLAY_ENV "QT_XCB_GL_INTEGRATION=none")
set(OSPRAY_FUZZ_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0" ${OSPRAY_LSAN_OPTIONS} ${OSPRAY_UBSAN_OPTIONS})

# Adds the directories below the current one that hold a CMakeLists.txt,
# so that an area can grow sub-folders without editing its parent.
function(ospray_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child IN_LIST ARG_EXCLUDE)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ospray_area_library(<target> [DEPS <targets/libs>...])
# A static library made of the .cpp/.h files of the current folder (not its
# sub-folders). Headers are included as "<area>/<Header>.h" from src/.
function(ospray_area_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(APPEND sources ${ARG_SOURCES})
  set(has_cpp FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.(cpp|qrc)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${OSPRAY_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# ospray_add_test(<name> SOURCES <files> LIBS <targets> [FIXTURES <names>]
#                 [TIMEOUT <s>] [ENVIRONMENT <VAR=value>...] [LABELS <labels>])
# One Qt Test executable registered with CTest. Tests run on the offscreen
# platform with their own temporary folders (see tests/common/TestMain.h).
function(ospray_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ospray_testsupport ${ARG_LIBS} Qt5::Test)
  target_compile_options(${name} PRIVATE ${OSPRAY_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${OSPRAY_TEST_DISPLAY_ENV};OSPRAY_BIN_DIR=${PROJECT_BINARY_DIR}/bin;OSPRAY_SOURCE_DIR=${PROJECT_SOURCE_DIR};${OSPRAY_TEST_SANITIZER_ENV};${ARG_ENVIRONMENT}")
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# ospray_add_fuzzer(<name> SOURCES <files> LIBS <targets> CORPUS <dir>)
# The source defines LLVMFuzzerTestOneInput. With OSPRAY_FUZZ it is a libFuzzer
# binary; otherwise a program that replays every file of the corpus, run as a
# test under the sanitizers.
function(ospray_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(OSPRAY_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(NOT OSPRAY_FUZZ AND OSPRAY_BUILD_TESTS)
    add_test(NAME ${name}_replay COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${OSPRAY_FUZZ_SANITIZER_ENV}")
  endif()
endfunction()

# ospray_area(<area> DEPS ...): the area library ospray_<area> from the files
# of the current folder, plus one library per sub-folder, which the sub-folder
# defines as ospray_<area>_<sub> and which the area library then links.
# Sub-folder libraries must not depend on their area library.
function(ospray_area area)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  ospray_area_library(ospray_${area} DEPS ${ARG_DEPS} SOURCES ${ARG_SOURCES})
  ospray_add_subdirectories()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  get_target_property(kind ospray_${area} TYPE)
  foreach(child ${children})
    if(TARGET ospray_${area}_${child})
      if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(ospray_${area} INTERFACE ospray_${area}_${child})
      else()
        target_link_libraries(ospray_${area} PUBLIC ospray_${area}_${child})
      endif()
    endif()
  endforeach()
endfunction()

# ospray_generated_resources(<target> NAME <name> PREFIX <prefix> FILES <files...> SOURCES <sources...>)
# A static library that embeds files made at build time (translations,
# rendered icons) under the resource prefix, each by its file name; the code
# registers them with Q_INIT_RESOURCE(<name>). rcc runs after the files are
# made: the resource rule depends on them.
function(ospray_generated_resources target)
  cmake_parse_arguments(ARG "" "NAME;PREFIX" "FILES;SOURCES" ${ARGN})
  set(qrc_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.qrc)
  set(qrc_body "<RCC>\n  <qresource prefix=\"${ARG_PREFIX}\">\n")
  foreach(file ${ARG_FILES})
    get_filename_component(name ${file} NAME)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${file})
    string(APPEND qrc_body "    <file alias=\"${name}\">${relative}</file>\n")
  endforeach()
  string(APPEND qrc_body "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${qrc_file} CONTENT "${qrc_body}")
  qt5_add_resources(qrc_sources ${qrc_file})
  add_library(${target} STATIC ${ARG_SOURCES} ${qrc_sources} ${ARG_FILES})
  set_target_properties(${target} PROPERTIES AUTORCC OFF)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC Qt5::Core)
endfunction()
