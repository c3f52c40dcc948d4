# Runs one JavaScript behaviour test with the runtime, as a loose script
# (through norvw) and packed (norv_wrapper, then the packed executable), and,
# where node is installed, with node too; all must print the same.
# cmake -DRUNNER=norvw -DWRAPPER=norv_wrapper -DLOADER=norv_loader -DPACKED=out-exe
#       -DNODE=node-or-empty -DSCRIPT=test.js -P run_js_test.cmake
# A test that means to end with another exit code says so in a line
# "// exit code: N" near its top; one that needs files besides modules packed
# names them in lines "// pack also: PATTERN" (norv_wrapper's --asset).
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

# Packed: the test's folder tree becomes the archive, with the files besides
# modules that a line "// pack also: PATTERN" names.
file(STRINGS "${SCRIPT}" asset_lines REGEX "^// pack also: ")
set(asset_options)
foreach(line IN LISTS asset_lines)
  string(REGEX REPLACE "^// pack also: " "" pattern "${line}")
  list(APPEND asset_options -a "${pattern}")
endforeach()
execute_process(COMMAND "${WRAPPER}" -l "${LOADER}" ${asset_options} "${SCRIPT}" "${PACKED}"
  OUTPUT_VARIABLE pack_out ERROR_VARIABLE pack_err RESULT_VARIABLE pack_code)
if(NOT pack_code EQUAL 0)
  message(FATAL_ERROR "packing failed:\n${pack_out}${pack_err}")
endif()
execute_process(COMMAND "${PACKED}" WORKING_DIRECTORY "${folder}"
  OUTPUT_VARIABLE packed_out ERROR_VARIABLE packed_err RESULT_VARIABLE packed_code)
file(REMOVE "${PACKED}")
if(NOT packed_code EQUAL expected_code)
  message(FATAL_ERROR "the packed test exited with ${packed_code}, expected ${expected_code}\n${packed_out}${packed_err}")
endif()
if(NOT packed_out STREQUAL norv_out)
  message(FATAL_ERROR "packed output differs from the loose run's:\n--- packed\n${packed_out}--- loose\n${norv_out}")
endif()

if(NOT NODE)
  message("node is not installed: output not compared with node")
  return()
endif()
# The runtime follows Node 20; another major version prints differently in places.
execute_process(COMMAND "${NODE}" --version OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT node_version MATCHES "^v20\\.")
  message("node ${node_version} is not Node 20: output not compared with node")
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
