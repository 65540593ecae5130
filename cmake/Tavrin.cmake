# tavrin_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One GoogleTest binary whose cases CTest runs one by one, each in its own sandbox
# (the shared test main gives every process private config, runtime and cache folders).
function(tavrin_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tavrin_test_main GTest::gtest Qt6::Test)
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/testsupport/QtPrinters.h)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # One value per property: a ";" inside a value would split it into further properties.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "TAVRIN_PROGRAM_DIR=set:${TAVRIN_PROGRAM_DIR}"
               TIMEOUT 300)
endfunction()

# Fuzzing (-DTAVRIN_FUZZ=ON, clang only). A fuzzer links instrumented copies of the suite's
# libraries it builds on (named <library>_fuzz), so the programs and tests of the tree build and
# run as they always do.
set(TAVRIN_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize=vptr,function
                           -fno-sanitize-recover=undefined)
if(TAVRIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVRIN_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()

# Sets `out` to what a fuzzer links in place of `target`: for a static library of the suite, a
# copy built from the same sources with coverage for the fuzzer and the sanitizers, over copies
# of the libraries it links in turn; anything else as it is.
function(_tavrin_fuzz_library target out)
  set(${out} ${target} PARENT_SCOPE)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(type ${target} TYPE)
  if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  set(copy ${target}_fuzz)
  set(${out} ${copy} PARENT_SCOPE)
  if(TARGET ${copy})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE ${source})
      list(APPEND files ${source})
    else()
      list(APPEND files ${dir}/${source})
    endif()
  endforeach()
  add_library(${copy} STATIC ${files})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS INTERFACE_INCLUDE_DIRECTORIES
                   INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS)
    get_target_property(value ${target} ${property})
    if(value)
      set_target_properties(${copy} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  target_compile_options(${copy} PRIVATE -fsanitize=fuzzer-no-link ${TAVRIN_FUZZ_SANITIZERS})
  get_target_property(deps ${target} LINK_LIBRARIES)
  if(deps)
    foreach(dep IN LISTS deps)
      _tavrin_fuzz_library(${dep} linked)
      target_link_libraries(${copy} PUBLIC ${linked})
    endforeach()
  endif()
endfunction()

# tavrin_fuzz(<name> SOURCE <file> LIBS <targets...>)
# With TAVRIN_FUZZ on: a libFuzzer program from <file> over instrumented copies of the libraries
# it names. Its seed corpus is fuzz/corpus/<name>/ beside the source, and the test "<name>.seeds"
# runs the program once over every seed. Off, it does nothing.
function(tavrin_fuzz name)
  if(NOT TAVRIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  foreach(lib IN LISTS F_LIBS)
    _tavrin_fuzz_library(${lib} linked)
    target_link_libraries(${name} PRIVATE ${linked})
  endforeach()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${TAVRIN_FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${TAVRIN_FUZZ_SANITIZERS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  get_filename_component(dir ${F_SOURCE} DIRECTORY)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "tavrin_fuzz(${name}): no seed corpus in ${corpus}")
  endif()
  add_test(NAME ${name}.seeds COMMAND ${name} -runs=0 ${corpus})
  set_tests_properties(${name}.seeds PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
