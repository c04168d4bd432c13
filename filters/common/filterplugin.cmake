# mir_image_filter(<name> SOURCES ... [LIBS ...])
# One format plug-in: a MODULE library <name> (hidden visibility but for RegisterImageFilter),
# built from an OBJECT library <name>_obj that the fuzzers link straight in, so the sanitizers see
# the decoder. Tests (*_test.cpp) join the filters' test program and load the module by name.
function(mir_image_filter name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_obj OBJECT ${P_SOURCES})
  target_include_directories(${name}_obj PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                             ${CMAKE_SOURCE_DIR}/filters/common)
  set_target_properties(${name}_obj PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name}_obj PUBLIC ${P_LIBS})
  mir_warnings(${name}_obj)
  if(MIR_SANITIZE)
    # Fault injection (filterkit.h) exists in the test build's plug-ins only.
    target_compile_definitions(${name}_obj PRIVATE MIR_FILTER_FAULTS=1)
  endif()
  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_obj>)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(NOT MIR_SANITIZE)
    # Sanitized modules leave the runtime's symbols to the program that loads them.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  mir_auto_tests(GROUP filters DIRS ${CMAKE_CURRENT_SOURCE_DIR} LIBS filtertest FUZZ_LIBS ${name}_obj FUZZ_RSS_MB 1024)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    mir_test_depends(${n} ${name})
  endforeach()
endfunction()
