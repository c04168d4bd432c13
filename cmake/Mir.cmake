# Helpers shared by every folder's CMakeLists.txt.
#
#   mir_warnings(target)                       house warning flags
#   mir_auto_tests(DIRS dir... LIBS lib... [FUZZ_LIBS lib...] [GROUP name] [LABELS ...])
#       the folders' *_test.cpp files join one test executable per group (by default the
#       first folder's name); each file stays one CTest test that runs its own suites.
#       Fuzzers (*_fuzz.cpp) link FUZZ_LIBS when given, else LIBS, and stop at FUZZ_RSS_MB
#       (default 2048) of memory
#   mir_test_depends(<test file name> target...)
#       what the executable holding that test needs at run time (programs, plug-ins)
#   mir_test_link(<test file name> lib...)     more libraries for the executable holding that test
#   mir_add_fuzzer(name SOURCES ... LIBS ... [CORPUS dir] [RSS_MB n])
#       a libFuzzer target (sanitized clang trees only); CTest runs it for its share of the
#       fuzzing budget (MIR_FUZZ_SECONDS, 120 in all by default) over its seed corpus; new
#       inputs go to a work folder in the tree, the committed seeds stay as they are
#   mir_finish_tests()                         makes the grouped executables; called once, last
#
# Trees: ./test builds one clang tree with AddressSanitizer and UndefinedBehaviorSanitizer
# (MIR_SANITIZE) in which every source compiles once for the unit tests and the fuzzers alike;
# ./run builds an optimised tree of its own.

# Files the build makes from outside data (dictionary tables, satellite resources).
set(MIR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

option(MIR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang: also the fuzzers)" OFF)
set(MIR_FUZZ OFF)
if(MIR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage for the fuzzers; the unit tests link the same objects without the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(MIR_FUZZ ON)
  endif()
endif()
if(MIR_FUZZ)
  add_custom_target(mir_fuzzers)
endif()

# lld links the big test executables in a fraction of the time of the default linker.
find_program(MIR_LLD NAMES ld.lld ld.lld-14)
if(MIR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Precompiled headers (sanitized clang tree only, where every source compiles with the same
# flags): the standard library, Qt and GoogleTest headers that most sources include, parsed once
# per target instead of once per source. Each source still includes what it uses, and the
# optimised tree, built without them, checks that.
set(MIR_PCH_CORE <algorithm> <array> <cstddef> <cstdint> <cstdlib> <cstring> <functional> <map>
    <memory> <optional> <span> <string> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList> <QVariant>)
set(MIR_PCH_GUI <QColor> <QFont> <QImage> <QPainter> <QPainterPath> <QPoint> <QRect> <QRegion> <QTransform>)
set(MIR_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir> <QProcess>)

# The tree's folders for tests, in a header of the build tree rather than on every test's command
# line: only the files that include it differ between clones, so the rest are found in ccache.
set(MIR_TESTDIRS_INCLUDE ${CMAKE_BINARY_DIR}/generated/testdirs)
file(CONFIGURE OUTPUT ${MIR_TESTDIRS_INCLUDE}/mir_testdirs.h CONTENT
  "#pragma once\n#define MIR_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\"\n#define MIR_BINARY_DIR \"${CMAKE_BINARY_DIR}\"\n")

#   mir_pch(target CORE|GUI|TEST)
function(mir_pch target kind)
  if(NOT (MIR_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  set(headers ${MIR_PCH_CORE})
  if(kind STREQUAL "GUI" OR kind STREQUAL "TEST")
    list(APPEND headers ${MIR_PCH_GUI})
  endif()
  if(kind STREQUAL "TEST")
    list(APPEND headers ${MIR_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # Without the time stamp the header's bytes depend only on its input, so ccache can reuse it.
  target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
endfunction()

function(mir_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(MIR_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# Sources of a folder: every .cpp but tests, fuzzers and main.cpp.
function(mir_glob_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  list(FILTER all EXCLUDE REGEX "(_test|_fuzz|/main)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The GoogleTest suites a test file defines, as a --gtest_filter pattern (parameterised suites
# appear as Prefix/Suite). A file whose suites cannot be read stops the configuration, so no test
# goes missing unseen.
function(mir_test_filter file out)
  file(READ ${file} text)
  string(REGEX MATCHALL "\n[ \t]*(TYPED_TEST_P|TYPED_TEST|TEST_F|TEST_P|TEST)\\([ \t\r\n]*[A-Za-z0-9_]+" found "\n${text}")
  set(suites)
  foreach(m IN LISTS found)
    string(REGEX REPLACE ".*\\([ \t\r\n]*" "" s "${m}")
    list(APPEND suites ${s})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  if(NOT suites)
    message(FATAL_ERROR "${file}: no GoogleTest suite found")
  endif()
  set(patterns)
  foreach(s IN LISTS suites)
    list(APPEND patterns "${s}.*" "*/${s}.*")
  endforeach()
  list(JOIN patterns ":" filter)
  set(${out} ${filter} PARENT_SCOPE)
endfunction()

function(mir_add_fuzzer name)
  if(NOT MIR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;RSS_MB" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  add_dependencies(mir_fuzzers ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(F_CORPUS)
    list(APPEND dirs ${F_CORPUS})
  endif()
  if(NOT F_RSS_MB)
    set(F_RSS_MB 2048)
  endif()
  set_property(GLOBAL APPEND PROPERTY MIR_FUZZERS ${name})
  set_property(GLOBAL PROPERTY MIR_FUZZER_ARGS_${name} ${F_RSS_MB} ${CMAKE_CURRENT_BINARY_DIR}/${name}- ${dirs})
endfunction()

# One test executable per group and one fuzzer per *_fuzz.cpp found in the folders, so adding a
# test needs no edit here. Seeds for a fuzzer live in testdata/fuzz/<name>/.
function(mir_auto_tests)
  cmake_parse_arguments(A "" "GROUP;FUZZ_RSS_MB" "DIRS;LIBS;FUZZ_LIBS;LABELS" ${ARGN})
  if(NOT A_FUZZ_LIBS)
    set(A_FUZZ_LIBS ${A_LIBS})
  endif()
  foreach(dir IN LISTS A_DIRS)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    foreach(f IN LISTS fuzzers)
      get_filename_component(n ${f} NAME_WE)
      set(corpus)
      if(EXISTS ${CMAKE_SOURCE_DIR}/testdata/fuzz/${n})
        set(corpus CORPUS ${CMAKE_SOURCE_DIR}/testdata/fuzz/${n})
      endif()
      mir_add_fuzzer(${n} SOURCES ${f} LIBS ${A_FUZZ_LIBS} ${corpus} RSS_MB ${A_FUZZ_RSS_MB})
    endforeach()
  endforeach()

  set(group ${A_GROUP})
  if(NOT group)
    list(GET A_DIRS 0 first)
    get_filename_component(group ${first} NAME)
  endif()
  set(group ${group}_tests)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(t IN LISTS tests)
      get_filename_component(n ${t} NAME_WE)
      set_property(GLOBAL APPEND PROPERTY MIR_TEST_GROUP_${group}_SOURCES ${t})
      set_property(GLOBAL PROPERTY MIR_TEST_EXE_${n} ${group})
      set_property(GLOBAL PROPERTY MIR_TEST_LABELS_${n} ${A_LABELS})
    endforeach()
  endforeach()
  get_property(known GLOBAL PROPERTY MIR_TEST_GROUPS)
  if(NOT group IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY MIR_TEST_GROUPS ${group})
  endif()
  set_property(GLOBAL APPEND PROPERTY MIR_TEST_GROUP_${group}_LIBS ${A_LIBS})
endfunction()

function(mir_test_depends test)
  set_property(GLOBAL APPEND PROPERTY MIR_TEST_DEPENDS_${test} ${ARGN})
endfunction()

#   mir_test_environment(<test file name> VAR=value...)  more environment for that test
#   mir_test_fixtures(<test file name> fixture...)        CTest fixtures the test needs
function(mir_test_environment test)
  set_property(GLOBAL APPEND PROPERTY MIR_TEST_ENV_${test} ${ARGN})
endfunction()

function(mir_test_fixtures test)
  set_property(GLOBAL APPEND PROPERTY MIR_TEST_FIXTURES_${test} ${ARGN})
endfunction()

function(mir_test_link test)
  set_property(GLOBAL APPEND PROPERTY MIR_TEST_LINK_${test} ${ARGN})
endfunction()

function(mir_finish_tests)
  get_property(groups GLOBAL PROPERTY MIR_TEST_GROUPS)
  set(asan "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testdata/fuzz/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  foreach(group IN LISTS groups)
    get_property(sources GLOBAL PROPERTY MIR_TEST_GROUP_${group}_SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_property(libs GLOBAL PROPERTY MIR_TEST_GROUP_${group}_LIBS)
    foreach(t IN LISTS sources)
      get_filename_component(n ${t} NAME_WE)
      get_property(more GLOBAL PROPERTY MIR_TEST_LINK_${n})
      list(APPEND libs ${more})
    endforeach()
    list(REMOVE_DUPLICATES libs)
    add_executable(${group} ${sources})
    target_link_libraries(${group} PRIVATE ${libs} mir_testmain GTest::gtest GTest::gmock)
    if(MIR_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Test code is mostly assertion macros: unoptimised it compiles in half the time, and it
      # needs no fuzzing coverage. The code under test keeps its optimisation and sanitizers.
      target_compile_options(${group} PRIVATE -O0 -fno-sanitize=fuzzer-no-link)
      mir_pch(${group} TEST)
    endif()
    target_include_directories(${group} PRIVATE ${MIR_TESTDIRS_INCLUDE})
    mir_warnings(${group})
    foreach(t IN LISTS sources)
      get_filename_component(n ${t} NAME_WE)
      get_filename_component(dir ${t} DIRECTORY)
      mir_test_filter(${t} filter)
      add_test(NAME ${n} COMMAND ${group} --gtest_filter=${filter} WORKING_DIRECTORY ${dir})
      set(env "QT_QPA_PLATFORM=offscreen;MIR_TEST=1")
      if(MIR_SANITIZE)
        list(APPEND env ${asan})
      endif()
      set_tests_properties(${n} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
      get_property(labels GLOBAL PROPERTY MIR_TEST_LABELS_${n})
      if(labels)
        set_tests_properties(${n} PROPERTIES LABELS "${labels}")
      endif()
      get_property(more_env GLOBAL PROPERTY MIR_TEST_ENV_${n})
      if(more_env)
        set_property(TEST ${n} APPEND PROPERTY ENVIRONMENT ${more_env})
      endif()
      get_property(fixtures GLOBAL PROPERTY MIR_TEST_FIXTURES_${n})
      if(fixtures)
        set_tests_properties(${n} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
      endif()
      get_property(deps GLOBAL PROPERTY MIR_TEST_DEPENDS_${n})
      foreach(d IN LISTS deps)
        if(TARGET ${d})
          add_dependencies(${group} ${d})
        endif()
      endforeach()
      list(APPEND whole_env ${more_env})
      list(APPEND whole_fixtures ${fixtures})
    endforeach()
    # The whole executable once more, in one process and a shuffled order (GoogleTest prints the
    # seed; GTEST_RANDOM_SEED=n repeats an order): a test that leans on what another one set up,
    # or leaves a slot, a global or a file behind, fails here rather than only in someone's run.
    # Costed high so that it starts first and runs beside the per-file tests.
    set(n ${group}_whole)
    add_test(NAME ${n} COMMAND ${group} --gtest_shuffle WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(env "QT_QPA_PLATFORM=offscreen;MIR_TEST=1")
    if(MIR_SANITIZE)
      list(APPEND env ${asan})
    endif()
    # Variables given for the whole run itself (the address of a scheduler of its own, say) take
    # the place of those its files collected; its own fixtures join theirs.
    get_property(own_env GLOBAL PROPERTY MIR_TEST_ENV_${n})
    foreach(e IN LISTS own_env)
      string(REGEX REPLACE "=.*" "" var "${e}")
      list(FILTER whole_env EXCLUDE REGEX "^${var}=")
    endforeach()
    get_property(own_fixtures GLOBAL PROPERTY MIR_TEST_FIXTURES_${n})
    list(APPEND whole_fixtures ${own_fixtures})
    list(APPEND env ${whole_env} ${own_env})
    list(REMOVE_DUPLICATES env)
    set_tests_properties(${n} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 3600 LABELS whole COST 100000)
    if(whole_fixtures)
      list(REMOVE_DUPLICATES whole_fixtures)
      set_tests_properties(${n} PROPERTIES FIXTURES_REQUIRED "${whole_fixtures}")
    endif()
    set(whole_env)
    set(whole_fixtures)
  endforeach()

  get_property(fuzzers GLOBAL PROPERTY MIR_FUZZERS)
  list(LENGTH fuzzers count)
  foreach(name IN LISTS fuzzers)
    get_property(args GLOBAL PROPERTY MIR_FUZZER_ARGS_${name})
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz-one $<TARGET_FILE:${name}> ${count} ${args})
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 900 ENVIRONMENT "${asan};QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
