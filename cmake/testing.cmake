# GoogleTest through CTest. Tests sit beside the code they test and are
# registered with norv_add_test(name SOURCES ... LIBS ...).
find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

function(norv_add_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE norv_warnings GTest::gtest GTest::gtest_main ${arg_LIBS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
