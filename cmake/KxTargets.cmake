# Helpers that keep every subsystem folder to one library and every test file to one executable.

# Warning flags for the project's own targets.
function(kx_warnings target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kx_library(NAME DIRS dir... [SUBDIRS_RECURSE] LIBS lib... [PCH header...])
# One static library from the .cpp files of the given folders (each folder's own files; RECURSE_DIRS
# takes every file below), its sources compiled from a precompiled header of PCH when given. A folder
# with no sources yet gives an interface library.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;RECURSE_DIRS;LIBS;PCH" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_RECURSE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    kx_warnings(${name})
    if(ARG_PCH)
      kx_precompile(${name} ${ARG_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Precompiled headers (KX_PCH). msgpack-cxx is most of the compile time of every file that includes it
# (about 4 of 4.5 CPU seconds for a typical attribute file), so the description library and the tests
# parse it once. Sources still include what they use; a build with -DKX_PCH=OFF (scripts/asan.sh makes
# one) checks that.
function(kx_pch_launcher target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher)
    # The test compiler's launcher (kx_test_options) is already in place, and ccache is not used there.
    return()
  endif()
  if(KX_CCACHE AND "${CMAKE_CXX_COMPILER_LAUNCHER}" STREQUAL "${KX_CCACHE}")
    # ccache caches compilations that use a precompiled header only with this sloppiness.
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${KX_CCACHE}")
  endif()
endfunction()

# kx_precompile(target header...): the target's own sources start from one precompiled header.
function(kx_precompile target)
  get_target_property(kind ${target} TYPE)
  if(NOT KX_PCH OR kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  kx_pch_launcher(${target})
endfunction()

# kx_unity(target): with KX_UNITY the library's files compile in batches of KX_UNITY_BATCH, parsing
# the headers they share once per batch. Files of one batch share one translation unit, so their
# file-local helpers keep names of their own.
function(kx_unity target)
  get_target_property(kind ${target} TYPE)
  if(KX_UNITY AND NOT kind STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KX_UNITY_BATCH})
  endif()
endfunction()

# Tests are compiled with line tables only (-g1) in RelWithDebInfo: enough for stack traces and
# sanitizer reports, and much less for the compiler to write and the linker to copy; with
# KX_DEBUG_INFO=none they get none, like the libraries. With KX_QUICK_TESTS their own code is not
# optimised (about a third less compile time; the work they time-critically do happens in the
# optimised libraries). With KX_TEST_COMPILER their own code is compiled by it
# (cmake/test-compiler runs it in the project compiler's place). The precompiled header gets the same
# flags and compiler.
function(kx_test_options target)
  if(KX_TEST_COMPILER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${PROJECT_SOURCE_DIR}/cmake/test-compiler;${KX_TEST_COMPILER_PATH}")
  endif()
  if(NOT KX_DEBUG_INFO STREQUAL "none")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  if(KX_QUICK_TESTS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The precompiled headers that the test executables reuse (with GCC as the project's compiler only: a
# clang build of the whole tree, as the sanitizer builds are, does without them; KX_TEST_COMPILER
# builds them with its own compiler): GoogleTest and the standard headers most tests use, with msgpack-cxx
# (kx_test_pch) for the tests that reach it through their includes and without it (kx_test_pch_lean)
# for the rest, which would otherwise pay for its templates in every file. GoogleMock is in neither:
# the one test that uses it parses it itself.
function(kx_test_pch_target)
  if(TARGET kx_test_pch OR NOT KX_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kx_test_pch.cpp
       CONTENT "// Compiles a test precompiled header (see cmake/KxTargets.cmake).\n")
  set(common <gtest/gtest.h>
    <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <set> <sstream> <string> <utility> <vector>)
  foreach(pch IN ITEMS kx_test_pch kx_test_pch_lean)
    add_library(${pch} OBJECT ${CMAKE_BINARY_DIR}/kx_test_pch.cpp)
    # The same usage requirements as a test executable, so the header fits every test's flags.
    target_link_libraries(${pch} PRIVATE kx_testsupport kx_engine kx_description GTest::gtest GTest::gmock)
    kx_warnings(${pch})
    kx_test_options(${pch})
    kx_pch_launcher(${pch})
  endforeach()
  target_precompile_headers(kx_test_pch PRIVATE <msgpack.hpp> ${common})
  target_precompile_headers(kx_test_pch_lean PRIVATE ${common})
endfunction()

# kx_reaches(file regex out): whether a line of the file, or of a project header it includes (quoted
# includes are relative to the source root), matches the regular expression. The answer is the
# configure step's: an include added to an existing file counts from the next configure step (a new
# source file, a CMakeLists.txt change or `cmake .`). A header met again while it is being walked
# counts as not matching.
function(kx_reaches file regex out)
  set(key "kx_reaches:${regex}:${file}")
  get_property(known GLOBAL PROPERTY "${key}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "${key}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "${key}" FALSE)
  set(include "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
  file(STRINGS ${file} lines REGEX "(${include})|(${regex})")
  set(result FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "${regex}")
      set(result TRUE)
    elseif(line MATCHES "${include}")
      set(header ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
      if(EXISTS ${header})
        kx_reaches(${header} "${regex}" result)
      endif()
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "${key}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kx_reaches_msgpack(file out): whether the file includes msgpack-cxx, itself or through the
# project's own headers. It only picks a precompiled header, so a stale answer costs compile time,
# never correctness.
function(kx_reaches_msgpack file out)
  kx_reaches(${file} "^[ \t]*#[ \t]*include[ \t]*<msgpack" result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kx_test_reads_build(exe src): the test program gets what it reads from the build, and depends on
# the targets that make it, so building the program alone (KX_BUILD_TARGETS) builds them too. Its
# sources say what they read: the written sample game through KX_GAMES_DIR or gamesFolder()
# (tests/player/SampleGameFiles.h), the real player through KXPLAYER_PATH. A test that finds the
# game missing all the same skips, and ctest counts it as skipped (kx_tests).
function(kx_test_reads_build exe src)
  kx_reaches(${src} "KX_GAMES_DIR|gamesFolder\\(" games)
  if(games)
    target_compile_definitions(${exe} PRIVATE KX_GAMES_DIR="${CMAKE_BINARY_DIR}/games")
    add_dependencies(${exe} sample_game)
  endif()
  kx_reaches(${src} "KXPLAYER_PATH" player)
  if(player)
    target_compile_definitions(${exe} PRIVATE KXPLAYER_PATH="$<TARGET_FILE:kxplayer>")
    add_dependencies(${exe} kxplayer)
  endif()
endfunction()

# kx_check_build_reads(): every target compiled with the real player's path (KXPLAYER_PATH) or the
# written games' folder (KX_GAMES_DIR) depends on the target that makes it (kxplayer, sample_game), or
# the configure step fails naming it. A full build makes both before any test runs, so that a missing
# dependency shows only where the target is built alone (KX_BUILD_TARGETS); this check sees it in
# every configure step. Called once every folder has made its targets.
function(kx_check_build_reads)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(definitions ${target} COMPILE_DEFINITIONS)
      get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
      foreach(read IN ITEMS KXPLAYER_PATH:kxplayer KX_GAMES_DIR:sample_game)
        string(REPLACE ":" ";" read ${read})
        list(GET read 0 definition)
        list(GET read 1 maker)
        if(definitions MATCHES "(^|;)${definition}=" AND NOT maker IN_LIST dependencies)
          message(SEND_ERROR "${target} is compiled with ${definition} but does not depend on ${maker}, "
                             "so building it alone leaves it without what it reads (add_dependencies)")
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

# kx_keep_gl_stack(target): with KX_KEEP_GL_STACK, the program keeps the system GL stack loaded until
# it exits (tests/sanitizer/KeepGLStackLoaded.cpp); nothing otherwise.
function(kx_keep_gl_stack target)
  if(KX_KEEP_GL_STACK)
    # Its dlclose is exported, so the libraries loaded at run time call it instead of the C library's.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer/KeepGLStackLoaded.cpp)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# The exit status of a test program whose cases passed but for some skipped (tests/support/main):
# ctest shows the program as skipped. Per-case tests are skipped by it too, and by gtest's
# "[  SKIPPED ]" line as gtest_discover_tests sets. 77 is the usual "skipped" of test harnesses.
set(KX_TEST_SKIP_CODE 77)

# kx_tests(DIR dir LIBS lib...)
# Every *_test.cpp in the folder becomes its own executable. By default ctest runs each executable
# whole, all its cases in one process (one ctest test named after the executable), so every program
# must pass in one piece: a case that leaves process-wide state behind fails the cases after it.
# With KX_TEST_CASES each test case runs in a process of its own through gtest_discover_tests
# (discovery when ctest starts, PRE_TEST), so ctest -R Suite.Case picks single cases. The environment
# the tests need, the XDG folders in the build tree among it, is set by their main
# (tests/support/main/TestMain.cpp), so a program run by hand runs as under ctest. Every ctest test
# carries its executable's name as a label (ctest -L player_ runs the player tests). A program that
# reads the written sample game or runs the real player depends on the target that makes it
# (kx_test_reads_build).
function(kx_tests)
  cmake_parse_arguments(ARG "" "DIR;PREFIX" "LIBS" ${ARGN})
  kx_test_pch_target()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${ARG_PREFIX}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE kx_test_main kx_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
    kx_keep_gl_stack(${exe})
    kx_warnings(${exe})
    kx_test_options(${exe})
    kx_test_reads_build(${exe} ${src})
    if(TARGET kx_test_pch)
      kx_reaches_msgpack(${src} msgpack)
      if(msgpack)
        target_precompile_headers(${exe} REUSE_FROM kx_test_pch)
      else()
        target_precompile_headers(${exe} REUSE_FROM kx_test_pch_lean)
      endif()
      kx_pch_launcher(${exe})
    endif()
    if(KX_TEST_CASES)
      gtest_discover_tests(${exe}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "KX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp" LABELS ${exe}
                   SKIP_RETURN_CODE ${KX_TEST_SKIP_CODE}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60)
    else()
      add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # A whole program of runs of the real player takes minutes on two cores: its own timeout.
      set_tests_properties(${exe} PROPERTIES
        ENVIRONMENT "KX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
        LABELS ${exe} TIMEOUT 1500 SKIP_RETURN_CODE ${KX_TEST_SKIP_CODE})
    endif()
  endforeach()
endfunction()

# kx_benchmarks(DIR dir LIBS lib...): every *_bench.cpp becomes its own Google Benchmark executable.
function(kx_benchmarks)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${ARG_DIR}/*_bench.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE kx_bench_main ${ARG_LIBS} benchmark::benchmark)
    kx_warnings(${stem})
    # CI only checks that the benchmarks build: there (KX_QUICK_TESTS) their own code is compiled
    # like the tests' code; the libraries they time keep their optimisation.
    if(KX_QUICK_TESTS)
      kx_test_options(${stem})
    endif()
  endforeach()
endfunction()
