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
