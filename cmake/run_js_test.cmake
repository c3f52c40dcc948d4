# Runs one JavaScript behaviour test with the runtime (through norvw) and, where
# node is installed, with node too, and compares what both print.
# cmake -DRUNNER=norvw -DNODE=node-or-empty -DSCRIPT=test.js -P run_js_test.cmake
# A test that means to end with another exit code says so in a line
# "// exit code: N" near its top.
get_filename_component(folder "${SCRIPT}" DIRECTORY)
file(STRINGS "${SCRIPT}" code_line REGEX "^// exit code: -?[0-9]+$" LIMIT_COUNT 1)
set(expected_code 0)
if(code_line)
  string(REGEX REPLACE "^// exit code: " "" expected_code "${code_line}")
endif()

execute_process(COMMAND "${RUNNER}" "${SCRIPT}" WORKING_DIRECTORY "${folder}"
  OUTPUT_VARIABLE norv_out ERROR_VARIABLE norv_err RESULT_VARIABLE norv_code)
message("${norv_out}")
if(NOT norv_code EQUAL expected_code)
  message(FATAL_ERROR "norv exited with ${norv_code}, expected ${expected_code}\n${norv_err}")
endif()
string(REGEX MATCH "(^|\n)FAIL [^\n]*" failed "${norv_out}")
if(failed)
  message(FATAL_ERROR "failed checks under norv:${failed}\n${norv_err}")
endif()

if(NOT NODE)
  message("node is not installed: output not compared with node")
  return()
endif()
execute_process(COMMAND "${NODE}" "${SCRIPT}" WORKING_DIRECTORY "${folder}"
  OUTPUT_VARIABLE node_out ERROR_VARIABLE node_err RESULT_VARIABLE node_code)
if(NOT node_code EQUAL expected_code)
  message(FATAL_ERROR "node exited with ${node_code}, expected ${expected_code}: the test itself is wrong\n${node_err}")
endif()
if(NOT norv_out STREQUAL node_out)
  message(FATAL_ERROR "output differs from node's:\n--- norv\n${norv_out}--- node\n${node_out}")
endif()
