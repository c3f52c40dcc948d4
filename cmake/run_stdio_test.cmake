# End-to-end tests of a packed program's standard streams: standard input
# from a pipe, from a file and from nothing, compared with node; output into a
# pipe whose reader stops after one byte (`| head -c1`), which must end the
# program quietly, neither crashing nor hanging.
# cmake -DWRAPPER=norv_wrapper -DLOADER=norv_loader -DWORK=scratch-folder
#       -DBIN=folder-of-the-loader -DNODE=node-or-empty -DFIXTURES=folder -P run_stdio_test.cmake
# Packed programs go beside the loader (BIN), where the runtime library is.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(pack name)
  execute_process(COMMAND "${WRAPPER}" -l "${LOADER}" "${FIXTURES}/${name}.js" "${BIN}/stdio_test_${name}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "packing ${name} failed:\n${out}${err}")
  endif()
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n--- got\n${actual}\n--- expected\n${expected}")
  endif()
  message("ok ${what}")
endfunction()

# Input: 64,000 lines of 16 characters, then a \r\n line with a character
# outside ASCII and a last line without an end.
string(REPEAT "0123456789abcdef\n" 64000 text)
file(WRITE "${WORK}/input.txt" "${text}café\r\nno end")
set(expected_lines "end of input\n64002 lines, 1088013 bytes, last \"no end\"\n")

pack(lines)
execute_process(COMMAND "${BIN}/stdio_test_lines" INPUT_FILE "${WORK}/input.txt"
  OUTPUT_VARIABLE out RESULT_VARIABLE code TIMEOUT 30)
expect("standard input from a file" "${code}: ${out}" "0: ${expected_lines}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${WORK}/input.txt" COMMAND "${BIN}/stdio_test_lines"
  OUTPUT_VARIABLE out RESULTS_VARIABLE codes TIMEOUT 30)
expect("standard input from a pipe" "${codes}: ${out}" "0;0: ${expected_lines}")
file(WRITE "${WORK}/empty.txt" "")
execute_process(COMMAND "${BIN}/stdio_test_lines" INPUT_FILE "${WORK}/empty.txt"
  OUTPUT_VARIABLE out RESULT_VARIABLE code TIMEOUT 30)
expect("empty standard input" "${code}: ${out}" "0: end of input\n0 lines, 0 bytes, last \"\"\n")

if(NODE)
  execute_process(COMMAND "${NODE}" "${FIXTURES}/lines.js" INPUT_FILE "${WORK}/input.txt"
    OUTPUT_VARIABLE out RESULT_VARIABLE code TIMEOUT 30)
  expect("node reads the same input the same way" "${code}: ${out}" "0: ${expected_lines}")
endif()

# A reader that goes after one byte. The program ends quietly with its exit
# code (0): no error text, no signal, no hang.
foreach(name flood flood_stream)
  pack(${name})
  execute_process(COMMAND "${BIN}/stdio_test_${name}" COMMAND head -c1
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE codes TIMEOUT 30)
  expect("${name} | head -c1" "${codes}: ${out}" "0;0: f")
endforeach()
expect("flood_stream's exit listeners ran" "${err}" "exit after some writes\n")

# A script listening for standard output's errors hears of it, as in node.
pack(flood_listened)
set(expected_listened "3;0: f stdout error EPIPE write\n")
execute_process(COMMAND "${BIN}/stdio_test_flood_listened" COMMAND head -c1
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE codes TIMEOUT 30)
expect("flood_listened | head -c1" "${codes}: ${out} ${err}" "${expected_listened}")
if(NODE)
  execute_process(COMMAND "${NODE}" "${FIXTURES}/flood_listened.js" COMMAND head -c1
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE codes TIMEOUT 30)
  expect("node on flood_listened | head -c1" "${codes}: ${out} ${err}" "${expected_listened}")
endif()

# Other write errors are errors: the callback hears of them, then the run fails.
if(EXISTS /dev/full)
  pack(full)
  execute_process(COMMAND "${BIN}/stdio_test_full" OUTPUT_FILE /dev/full
    ERROR_VARIABLE err RESULT_VARIABLE code TIMEOUT 30)
  # (The loader reports a failed run on standard output, the full device here.)
  expect("a full device fails the run" "${code} ${err}" "255 callback ENOSPC\n")
endif()

file(GLOB packed "${BIN}/stdio_test_*")
file(REMOVE ${packed})
