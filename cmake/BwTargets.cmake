# Target helpers shared by every library and program folder.
#
# A library folder holds:
#   *.cpp, *.rc          Windows code (Windows build only)
#   portable/*.cpp       code free of windows.h (both builds)
#   tests/*.cpp          Wine tests; tests/portable/*.cpp run in both builds
#   fuzz/<name>_fuzz.cpp libFuzzer targets (host build), seeds in
#                        fuzz/corpus/<name>/, past crashes in fuzz/crashes/<name>/

set(BW_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(BW_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs in the test suite")

macro(bw_common_flags)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endmacro()

# Test programs and their support in the Windows builds: optimised only as
# far as debugging allows, with line tables for a backtrace. They are half of
# what the Windows tree compiles, and full optimisation with full debugging
# information doubled their compile time for nothing a test needs; the
# product's code they test keeps the tree's own flags.
function(bw_test_code)
  if(WIN32)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -Og -g1)
    endforeach()
  endif()
endfunction()

# The product's libraries compile in batches of 8 files, each batch one unit
# (CMake's unity build): the system headers, most of a file's compile time,
# are read once a batch, which halves the build. So names local to a file
# (anonymous namespaces) must differ from those of the files beside it; the
# host tree still compiles each platform-free file alone.
function(bw_batched)
  if(WIN32)
    foreach(target IN LISTS ARGN)
      get_target_property(kind ${target} TYPE)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      endif()
    endforeach()
  endif()
endfunction()

macro(bw_setup_windows_build)
  enable_language(RC)
  bw_common_flags()
  add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
  # In a batch (bw_batched) GCC takes a file's own types for another file's
  # and warns where a lambda holds one: no fault there.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  # Static runtime: the programs are copied to discs and must start alone.
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${BW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  bw_test_code(gtest gtest_main gmock gmock_main)
  # Tests run through Wine, each in a slot of its own: a display and a copy
  # of the build tree's prefix (tools/wine-test.sh), side by side.
  set(BW_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-test.sh)
  set(BW_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
  # The driver's screenshot step writes into it and makes no folders.
  file(MAKE_DIRECTORY ${BW_SCREENSHOT_DIR})
endmacro()

macro(bw_setup_host_build)
  bw_common_flags()
  set(BW_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${BW_SANITIZE} -fsanitize=fuzzer-no-link -g -O1)
  add_link_options(${BW_SANITIZE})
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${BW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endmacro()

# bw_library(<name> [SUBDIRS <folders>...] [DEPENDS <libs>...] [SYSTEM_LIBS <libs>...])
# Makes <name>_portable (both builds) and, in the Windows build, <name>.
# Each SUBDIRS folder adds its *.cpp and portable/*.cpp like the library's own.
function(bw_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPENDS;SYSTEM_LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(source_dirs ${dir})
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND source_dirs ${dir}/${sub})
  endforeach()

  set(portable_sources)
  foreach(src_dir IN LISTS source_dirs)
    file(GLOB found CONFIGURE_DEPENDS ${src_dir}/portable/*.cpp)
    list(APPEND portable_sources ${found})
  endforeach()
  set(portable_deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET ${dep}_portable)
      list(APPEND portable_deps ${dep}_portable)
    endif()
  endforeach()
  if(portable_sources)
    add_library(${name}_portable STATIC ${portable_sources})
  else()
    add_library(${name}_portable INTERFACE)
  endif()
  get_target_property(kind ${name}_portable TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name}_portable INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_portable INTERFACE ${portable_deps})
  else()
    target_include_directories(${name}_portable PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_portable PUBLIC ${portable_deps})
  endif()

  if(WIN32)
    set(win_sources)
    foreach(src_dir IN LISTS source_dirs)
      file(GLOB found CONFIGURE_DEPENDS ${src_dir}/*.cpp)
      list(APPEND win_sources ${found})
    endforeach()
    if(win_sources)
      add_library(${name} STATIC ${win_sources})
      bw_batched(${name} ${name}_portable)
      target_link_libraries(${name} PUBLIC ${name}_portable ${ARG_DEPENDS} ${ARG_SYSTEM_LIBS})
    else()
      add_library(${name} INTERFACE)
      target_link_libraries(${name} INTERFACE ${name}_portable ${ARG_DEPENDS} ${ARG_SYSTEM_LIBS})
    endif()
    _bw_wine_tests(${name})
  else()
    _bw_host_tests(${name})
    _bw_fuzz_targets(${name})
  endif()
endfunction()

# bw_link_check(<library>)
# In the Windows build, a program that links every object of the library
# with only what the library itself links: the build fails when the library
# needs a symbol of a layer above it, even one declared by hand.
function(bw_link_check name)
  if(NOT WIN32)
    return()
  endif()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_link_check.cpp)
  file(WRITE ${stub} "int main() { return 0; }\n")
  add_executable(${name}_link_check ${stub})
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# Every resource script is UTF-8 and says so: without the code-page pragma
# windres reads it in the ANSI code page and garbles Japanese text without a
# word. The check runs again whenever a script changes.
function(bw_check_resource_scripts)
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "\\.rc$")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} pragma REGEX "^[ \t]*#[ \t]*pragma[ \t]+code_page[ \t]*\\([ \t]*65001[ \t]*\\)")
    if(NOT pragma)
      message(FATAL_ERROR "${file}: a resource script must be UTF-8 and say so with #pragma code_page(65001)")
    endif()
  endforeach()
endfunction()

# Marks a library's Wine tests as window tests: they run a second time on a
# Japanese system (language 1041, code page 932; the tests pick their
# expectations by IsJapaneseSystem()).
function(bw_window_tests name)
  if(NOT WIN32 OR NOT TARGET ${name}_tests)
    return()
  endif()
  _bw_add_wine_test(${name} _ja "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8")
endfunction()

# Adds the Wine test program of a library as CTest tests, in
# BW_WINE_TEST_SHARDS parts (GoogleTest's sharding; default one) so that no
# part runs into the time-out of a test. The names go into the global
# property BW_WINE_TESTS_<name>.
function(_bw_add_wine_test name suffix environment)
  set(shards 1)
  if(BW_WINE_TEST_SHARDS)
    set(shards ${BW_WINE_TEST_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name}_tests${suffix})
    set(env ${environment} BW_SCREENSHOT_DIR=${BW_SCREENSHOT_DIR})
    if(shards GREATER 1)
      math(EXPR part "${index} + 1")
      string(APPEND test "_${part}of${shards}")
      list(APPEND env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    endif()
    add_test(NAME ${test} COMMAND ${BW_WINE_RUN} $<TARGET_FILE:${name}_tests>)
    set_tests_properties(${test} PROPERTIES TIMEOUT 600 ENVIRONMENT "${env}")
    set_property(GLOBAL APPEND PROPERTY BW_WINE_TESTS_${name} ${test})
  endforeach()
endfunction()

# Resource scripts of a library (its own strings) are compiled into every
# program and test program that links it: resources in a static library
# would never be pulled in by the linker.
function(bw_library_resources name)
  file(GLOB rc CONFIGURE_DEPENDS ${ARGN})
  bw_check_resource_scripts(${rc})
  set_property(GLOBAL APPEND PROPERTY BW_RESOURCES_${name} ${rc})
endfunction()

# windres reports no dependencies: a script names what it includes (dialogs,
# headers, pictures), found beside it or from the source root, and is
# compiled again when one of them changes. Source properties belong to a
# directory, so this runs where the scripts are added to a target.
function(bw_resource_dependencies)
  set(kinds "\"[^\"]+\\.(dlg|h|bmp|ico|cur|wav)\"")
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "\\.rc$")
      continue()
    endif()
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "${kinds}")
    string(REGEX MATCHALL "${kinds}" names "${lines}")
    set(included)
    foreach(name IN LISTS names)
      string(REPLACE "\"" "" name "${name}")
      foreach(base ${folder} ${CMAKE_SOURCE_DIR})
        if(EXISTS ${base}/${name})
          list(APPEND included ${base}/${name})
          break()
        endif()
      endforeach()
    endforeach()
    set_source_files_properties(${file} PROPERTIES OBJECT_DEPENDS "${included}")
  endforeach()
endfunction()

function(_bw_collect_resources out)
  set(all)
  foreach(lib IN LISTS ARGN)
    get_property(rc GLOBAL PROPERTY BW_RESOURCES_${lib})
    list(APPEND all ${rc})
  endforeach()
  list(REMOVE_DUPLICATES all)
  bw_resource_dependencies(${all})
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(_bw_wine_tests name)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/portable/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  file(GLOB test_rc CONFIGURE_DEPENDS ${dir}/tests/*.rc)
  bw_check_resource_scripts(${test_rc})
  bw_resource_dependencies(${test_rc})
  # BW_TEST_SUPPORT names other test support than the foundation's (with its
  # strings): the framework's tests stand on Win32 alone.
  if(BW_TEST_SUPPORT)
    set(test_libs ${name} ${BW_TEST_SUPPORT})
    _bw_collect_resources(lib_rc ${name} ${BW_TEST_RESOURCE_LIBS})
  else()
    set(test_libs ${name} bw_testing)
    _bw_collect_resources(lib_rc foundation ${name} ${BW_TEST_RESOURCE_LIBS})
  endif()
  add_executable(${name}_tests ${test_sources} ${test_rc} ${lib_rc})
  bw_test_code(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${test_libs} gmock)
  target_compile_definitions(${name}_tests PRIVATE BW_TEST_SOURCE_DIR="${dir}/tests")
  _bw_add_wine_test(${name} "" "")
endfunction()

function(_bw_host_tests name)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tests/portable/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name}_portable_tests ${test_sources})
  target_link_libraries(${name}_portable_tests PRIVATE ${name}_portable gmock gtest_main)
  target_compile_definitions(${name}_portable_tests PRIVATE BW_TEST_SOURCE_DIR="${dir}/tests")
  add_test(NAME ${name}_portable_tests COMMAND ${name}_portable_tests)
endfunction()

function(_bw_fuzz_targets name)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${dir}/fuzz/*_fuzz.cpp)
  foreach(src IN LISTS fuzz_sources)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" fuzz_name ${stem})
    add_executable(fuzz_${fuzz_name} ${src})
    target_link_libraries(fuzz_${fuzz_name} PRIVATE ${name}_portable)
    target_link_options(fuzz_${fuzz_name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${fuzz_name}
      COMMAND ${CMAKE_SOURCE_DIR}/tools/run-fuzz.sh $<TARGET_FILE:fuzz_${fuzz_name}>
              ${dir}/fuzz/corpus/${fuzz_name} ${dir}/fuzz/crashes/${fuzz_name} ${BW_FUZZ_SECONDS})
    set_tests_properties(fuzz_${fuzz_name} PROPERTIES TIMEOUT 900 LABELS fuzz)
  endforeach()
endfunction()

# bw_program(<target> OUTPUT <file name> SOURCES ... LIBS ...)
# A Windows GUI program named as the product ships it (e.g. "Pagewright.bin").
function(bw_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  _bw_collect_resources(lib_rc foundation ${ARG_LIBS})
  bw_check_resource_scripts(${ARG_SOURCES})
  bw_resource_dependencies(${ARG_SOURCES})
  add_executable(${target} WIN32 ${ARG_SOURCES} ${lib_rc})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_link_options(${target} PRIVATE -municode)
  get_filename_component(base ${ARG_OUTPUT} NAME_WLE)
  get_filename_component(ext ${ARG_OUTPUT} LAST_EXT)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${base} SUFFIX ${ext}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
