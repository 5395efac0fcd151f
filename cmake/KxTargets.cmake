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

# kx_library(NAME DIRS dir... [SUBDIRS_RECURSE] LIBS lib...)
# One static library from the .cpp files of the given folders (each folder's own files; RECURSE_DIRS
# takes every file below). A folder with no sources yet gives an interface library.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;RECURSE_DIRS;LIBS" ${ARGN})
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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# kx_tests(DIR dir LIBS lib...)
# Every *_test.cpp in the folder becomes its own executable; each test case runs in its own process
# through gtest_discover_tests, so singletons and process-wide counters start fresh. The XDG folders
# point into the build tree, so no test touches the user's own settings or data.
function(kx_tests)
  cmake_parse_arguments(ARG "" "DIR;PREFIX" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${ARG_PREFIX}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE kx_testsupport ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    kx_warnings(${exe})
    # Tests run through env so that the XDG folders point into the build tree (discovery uses it too).
    set(xdg ${CMAKE_CURRENT_BINARY_DIR}/xdg)
    file(MAKE_DIRECTORY ${xdg}/config ${xdg}/data ${xdg}/cache)
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;XDG_CONFIG_HOME=${xdg}/config;XDG_DATA_HOME=${xdg}/data;XDG_CACHE_HOME=${xdg}/cache")
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# kx_benchmarks(DIR dir LIBS lib...): every *_bench.cpp becomes its own Google Benchmark executable.
function(kx_benchmarks)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${ARG_DIR}/*_bench.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    kx_warnings(${stem})
  endforeach()
endfunction()
