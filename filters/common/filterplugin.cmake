# mir_image_filter(<name> SOURCES ... [LIBS ...])
# One format plug-in: a MODULE library <name> (hidden visibility but for RegisterImageFilter),
# built from an OBJECT library <name>_obj that the fuzz tree links straight into the fuzzers so
# the sanitizers see the decoder. Tests (*_test.cpp) link the test support and wait for the module;
# fuzzers (*_fuzz.cpp) link the objects.
function(mir_image_filter name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_obj OBJECT ${P_SOURCES})
  target_include_directories(${name}_obj PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                             ${CMAKE_SOURCE_DIR}/filters/common)
  set_target_properties(${name}_obj PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name}_obj PUBLIC ${P_LIBS})
  mir_warnings(${name}_obj)
  if(MIR_FUZZ)
    mir_auto_tests(DIRS ${CMAKE_CURRENT_SOURCE_DIR} LIBS ${name}_obj)
  else()
    add_library(${name} MODULE $<TARGET_OBJECTS:${name}_obj>)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    # Every symbol resolved inside the module, except in sanitized trees, where the sanitizer
    # runtime comes with the program that loads it.
    get_property(dir_options DIRECTORY PROPERTY COMPILE_OPTIONS)
    string(FIND "${CMAKE_CXX_FLAGS};${dir_options}" "-fsanitize" sanitized)
    if(sanitized EQUAL -1)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    mir_auto_tests(DIRS ${CMAKE_CURRENT_SOURCE_DIR} LIBS filtertest)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(t IN LISTS tests)
      get_filename_component(n ${t} NAME_WE)
      add_dependencies(${n} ${name})
    endforeach()
  endif()
endfunction()
