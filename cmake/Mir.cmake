# Helpers shared by every folder's CMakeLists.txt.
#
#   mir_warnings(target)                       house warning flags
#   mir_add_test(name SOURCES ... LIBS ... [LABELS ...] [QT])
#       one GoogleTest executable, registered with CTest as one test; QT runs it offscreen
#   mir_add_fuzzer(name SOURCES ... LIBS ... [CORPUS dir] [SECONDS n])
#       a libFuzzer target; built only in the fuzz tree (MIR_FUZZ=ON, clang, ASan+UBSan),
#       where CTest runs it for a bounded time over its seed corpus

function(mir_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(MIR_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

function(mir_add_test name)
  if(MIR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE MIR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MIR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  mir_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(env "QT_QPA_PLATFORM=offscreen;MIR_TEST=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

function(mir_add_fuzzer name)
  if(NOT MIR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  add_dependencies(mir_fuzzers ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(F_CORPUS)
    list(APPEND dirs ${F_CORPUS})
  endif()
  # New inputs go to the work folder only; the committed seeds stay as they are.
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${dirs})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testdata/fuzz/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;QT_QPA_PLATFORM=offscreen")
endfunction()

if(MIR_FUZZ)
  # Sanitize everything the fuzzers link, so a fault deep in a library is caught where it happens.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1
                      -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(mir_fuzzers)
endif()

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

# One test executable per *_test.cpp and one fuzzer per *_fuzz.cpp found in the folders, so
# adding a test needs no edit here. Seeds for a fuzzer live in testdata/fuzz/<name>/.
#   mir_auto_tests(DIRS dir... LIBS lib... [LABELS ...])
function(mir_auto_tests)
  cmake_parse_arguments(A "" "" "DIRS;LIBS;LABELS" ${ARGN})
  foreach(dir IN LISTS A_DIRS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(t IN LISTS tests)
      get_filename_component(n ${t} NAME_WE)
      mir_add_test(${n} SOURCES ${t} LIBS ${A_LIBS} LABELS ${A_LABELS})
    endforeach()
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    foreach(f IN LISTS fuzzers)
      get_filename_component(n ${f} NAME_WE)
      set(corpus)
      if(EXISTS ${CMAKE_SOURCE_DIR}/testdata/fuzz/${n})
        set(corpus CORPUS ${CMAKE_SOURCE_DIR}/testdata/fuzz/${n})
      endif()
      mir_add_fuzzer(${n} SOURCES ${f} LIBS ${A_LIBS} ${corpus})
    endforeach()
  endforeach()
endfunction()
