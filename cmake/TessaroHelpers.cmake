# The layers are shared libraries in the program folder's lib/, so that Tessaro and the plug-in
# it loads share one copy of every program-wide service (dialog service, settings store, work
# folder, class registries, hooks): a static copy in the plug-in would be a second one. Fuzz
# builds link static, instrumented copies of their own.
if(TESSARO_BUILD_FUZZ)
  set(TESSARO_LIBRARY_KIND STATIC)
else()
  set(TESSARO_LIBRARY_KIND SHARED)
endif()
set(TESSARO_LIBRARY_DIR ${TESSARO_PROGRAM_DIR}/lib)

# tessaro_library(<target> [EXCLUDE <regex>] [DEPS <targets...>])
# One library per source folder, its sub-folders included (imageeditor/core/tools/,
# document/objects/ ...): a sub-folder groups units, it is not a target of its own. A folder
# without sources yet becomes an interface target, so later folders can already name it as a
# dependency. A program-wide object is defined out of line in one source file of its library
# (never as a static in an inline function of a header), so that every module reaches the same one.
# EXCLUDE leaves out the sources whose paths match (a plug-in's entry points, built apart).
function(tessaro_library target)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} ${TESSARO_LIBRARY_KIND} ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(TESSARO_LIBRARY_KIND STREQUAL SHARED)
      # The libraries find each other beside themselves, in the build tree as in a copied
      # program folder.
      set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TESSARO_LIBRARY_DIR}
        BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tessaro_executable_in_program(<target>)
# An executable of the program folder: it finds the layers in the folder's lib/.
function(tessaro_executable_in_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSARO_PROGRAM_DIR}
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/lib")
endfunction()

# tessaro_plugin(<target> NAME <file-name> FOLDER <dir> [SOURCES <files...>] DEPS <targets...>)
# A plug-in library <dir>/<file-name>.so (its .cpp files unless SOURCES names them), loaded
# with dlopen from below a program folder's Plugins/<name>/: its symbols are hidden but for the
# entry points it marks with default visibility, and it finds the layers of the program it is
# loaded into two folders up, in lib/ (the host has loaded them already).
function(tessaro_plugin target)
  cmake_parse_arguments(ARG "" "NAME;FOLDER" "SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${target} MODULE ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_FOLDER}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/../../lib")
endfunction()

# tessaro_tests(<folder-name> DEPS <targets...> [WIDGETS] [HEAVY_SUITES <suites...>])
# One GoogleTest executable per folder under tests/<folder-name>/ (its sub-folders included),
# run by ctest on the offscreen Qt platform. WIDGETS gives the tests a QApplication instead of a QGuiApplication.
function(tessaro_tests name)
  if(NOT TESSARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPS;HEAVY_SUITES" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target tests_${name})
  add_executable(${target} ${sources})
  if(ARG_WIDGETS)
    target_link_libraries(${target} PRIVATE tessaro_testmain_widgets)
  else()
    target_link_libraries(${target} PRIVATE tessaro_testmain)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE TESSARO_TEST_SOURCE_DIR="${dir}"
                             TESSARO_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set(environment "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype")
  if(ARG_HEAVY_SUITES)
    list(TRANSFORM ARG_HEAVY_SUITES APPEND ".*")
    list(JOIN ARG_HEAVY_SUITES ":" heavy)
    add_test(NAME ${target} COMMAND ${target} --gtest_filter=-${heavy})
    add_test(NAME ${target}_heavy COMMAND ${target} --gtest_filter=${heavy})
    set_tests_properties(${target}_heavy PROPERTIES LABELS heavy ENVIRONMENT "${environment}" TIMEOUT 900)
  else()
    add_test(NAME ${target} COMMAND ${target})
  endif()
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900)
endfunction()

# tessaro_fuzz_target(<name> DEPS <targets...> [SOURCES <files...>])
# One fuzz target from fuzz/<name>/ (its .cpp files unless SOURCES names them), whose entry point
# works on bytes in memory. A fuzz build (TESSARO_BUILD_FUZZ, clang) makes fuzz_<name> with
# libFuzzer's main. A test build makes fuzz_replay_<name> with the ordinary compiler, which runs
# the entry point once on each file of fuzz/<name>/corpus/; ctest runs it (label fuzz-replay),
# so the inputs fuzzing found stay guarded by every test run, the sanitizer pass included.
function(tessaro_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(TESSARO_BUILD_FUZZ)
    add_executable(fuzz_${name} ${sources})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(TESSARO_BUILD_TESTS)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    if(NOT IS_DIRECTORY ${corpus})
      message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${corpus}")
    endif()
    set(target fuzz_replay_${name})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE tessaro_fuzz_replay ${ARG_DEPS})
    add_test(NAME ${target} COMMAND ${target} ${corpus})
    set_tests_properties(${target} PROPERTIES LABELS fuzz-replay
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype"
      TIMEOUT 600)
  endif()
endfunction()
