# The QuickJS engine, compiled from Debian's source package into a static,
# position-independent library that the runtime links. scripts/fetch_sources.sh
# downloads the orig tarball; it is unpacked into the build tree here. Point
# NORV_QUICKJS_SOURCE_DIR at an already unpacked tree to skip both.
set(NORV_QUICKJS_VERSION "2025-04-26")
set(NORV_QUICKJS_SOURCE_DIR "" CACHE PATH "Unpacked QuickJS ${NORV_QUICKJS_VERSION} source tree (optional)")
set(NORV_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "Folder holding downloaded source tarballs")

if(NORV_QUICKJS_SOURCE_DIR)
  set(quickjs_dir "${NORV_QUICKJS_SOURCE_DIR}")
else()
  file(GLOB quickjs_tarball "${NORV_DEPS_DIR}/quickjs_2025.04.26.orig.tar.*")
  if(NOT quickjs_tarball)
    message(FATAL_ERROR "QuickJS source not found in ${NORV_DEPS_DIR}: run scripts/fetch_sources.sh "
                        "or set NORV_QUICKJS_SOURCE_DIR")
  endif()
  set(quickjs_dir "${CMAKE_BINARY_DIR}/_deps/quickjs-2025.04.26")
  if(NOT EXISTS "${quickjs_dir}/quickjs.c")
    file(ARCHIVE_EXTRACT INPUT "${quickjs_tarball}" DESTINATION "${CMAKE_BINARY_DIR}/_deps")
  endif()
endif()
if(NOT EXISTS "${quickjs_dir}/quickjs.c")
  message(FATAL_ERROR "${quickjs_dir} holds no quickjs.c")
endif()
set(NORV_QUICKJS_DIR "${quickjs_dir}" CACHE INTERNAL "")

# Changes to the engine are a series of patches, cmake/quickjs_patches/*.patch
# (each says why it is there), applied in the order of their names to a copy of
# quickjs.c in the build tree with GNU patch. A patch that no longer applies
# exactly (another engine version) stops the build rather than leave a change
# out; offsets are fine, fuzz is not.
find_program(NORV_PATCH NAMES patch REQUIRED)
file(GLOB quickjs_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/quickjs_patches/*.patch")
list(SORT quickjs_patches)
set(quickjs_patched_c "${CMAKE_BINARY_DIR}/_deps/quickjs_norv.c.plain")
file(COPY_FILE "${quickjs_dir}/quickjs.c" "${quickjs_patched_c}")
foreach(quickjs_patch IN LISTS quickjs_patches)
  execute_process(
    COMMAND ${NORV_PATCH} --force --fuzz=0 --no-backup-if-mismatch --reject-file=- --quiet
      --input "${quickjs_patch}" "${quickjs_patched_c}"
    OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output
    RESULT_VARIABLE patch_result)
  if(NOT patch_result EQUAL 0)
    cmake_path(GET quickjs_patch FILENAME patch_name)
    message(FATAL_ERROR "quickjs.c: ${patch_name} does not apply to QuickJS in ${quickjs_dir}:\n"
                        "${patch_output}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quickjs_patches})

# For size, the engine's internal functions that the benchmarks and
# behaviour tests never run, or run for next to nothing, callees included
# (quickjs_cold_functions.txt, made by bench/engine/cold_functions.sh), are
# declared cold, so the compiler optimises them for size and moves them out of
# the way, as profile feedback would: 51 KB of the i686 engine. The code that
# runs is compiled as before. The marking runs over all five source files at
# once and stops the build on a listed name that none of them defines: the
# lists are made for one engine version (the hot list: see -Os below).
set(quickjs_cold_list "${CMAKE_CURRENT_LIST_DIR}/quickjs_cold_functions.txt")
set(quickjs_hot_list "${CMAKE_CURRENT_LIST_DIR}/quickjs_hot_functions.txt")
# Hot functions are marked only where the rest of quickjs.c is compiled for size.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(quickjs_mark_hot 1)
else()
  set(quickjs_mark_hot 0)
endif()
find_program(NORV_AWK NAMES awk mawk gawk REQUIRED)
set(quickjs_sources "")
set(quickjs_plain_sources "")
foreach(name IN ITEMS quickjs dtoa libregexp libunicode cutils)
  set(marked "${CMAKE_BINARY_DIR}/_deps/${name}_norv.c")
  if(NOT name STREQUAL "quickjs")
    file(COPY_FILE "${quickjs_dir}/${name}.c" "${marked}.plain")
  endif()
  list(APPEND quickjs_plain_sources "${marked}.plain")
  list(APPEND quickjs_sources "${marked}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quickjs_dir}/${name}.c")
endforeach()
execute_process(
  COMMAND ${NORV_AWK} -v mark_hot=${quickjs_mark_hot} -f "${CMAKE_CURRENT_LIST_DIR}/quickjs_mark.awk"
    "${quickjs_cold_list}" "${quickjs_hot_list}" ${quickjs_plain_sources}
  OUTPUT_VARIABLE mark_output ERROR_VARIABLE mark_errors OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE mark_result)
if(NOT mark_result EQUAL 0)
  message(FATAL_ERROR "Marking the engine's cold and hot functions failed:\n${mark_errors}${mark_output}\n"
                      "Make the lists again for this engine (bench/engine/cold_functions.sh, "
                      "hot_functions.sh; bench/README.md, \"Sizes\") or drop the names.")
endif()
message(STATUS "${mark_output}")
foreach(marked IN LISTS quickjs_sources)
  # Only a changed file is rewritten, so that a configure run recompiles nothing else.
  file(COPY_FILE "${marked}.new" "${marked}" ONLY_IF_DIFFERENT)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quickjs_cold_list}" "${quickjs_hot_list}"
  "${CMAKE_CURRENT_LIST_DIR}/quickjs_mark.awk")

add_library(quickjs STATIC ${quickjs_sources})
set_target_properties(quickjs PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${NORV_QUICKJS_VERSION}")
target_compile_options(quickjs PRIVATE -fwrapv -w)
if(WIN32)
  target_compile_definitions(quickjs PRIVATE __USE_MINGW_ANSI_STDIO)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  # SSE math gives the engine correctly rounded doubles on 32-bit x86.
  target_compile_options(quickjs PRIVATE -msse2 -mfpmath=sse)
  if(WIN32)
    # The PE linker keeps every function that has unwind tables, so unused
    # engine functions would survive --gc-sections. C code needs no tables:
    # no C++ exception may pass through the engine.
    target_compile_options(quickjs PRIVATE -fno-asynchronous-unwind-tables)
  endif()
endif()
# Third-party code: none of our warning flags, but an optimisation level of its
# own: -O1 even in debug builds, or sanitizer builds of the tests crawl; -O2 in
# release builds, as the engine's own build has it: -O3 makes it a fifth larger
# (140 KB of the i686 DLL) for a few percent of speed.
target_compile_options(quickjs PRIVATE $<$<CONFIG:Debug>:-O1> $<$<CONFIG:Release>:-O2>)
# No padding of functions, loops and jump targets to 16 bytes: 31 KB of the
# i686 engine, and no measurable change in instructions or time.
target_compile_options(quickjs PRIVATE $<$<CONFIG:Release>:-falign-functions=1 -falign-jumps=1
  -falign-loops=1 -falign-labels=1>)
# Another, for size: quickjs.c compiled for size (-Os) but for the functions
# the benchmark apps spend their time in (quickjs_hot_functions.txt, made by
# bench/engine/hot_functions.sh), which keep -O2, and for the functions declared
# inline, which are forced inline as -O2 would mostly inline them: the compiler
# does not inline across the two levels, and -Os alone keeps small hot helpers
# such as JS_FreeValue out of line. 73 KB of the i686 engine; ES modules from
# sources run 3% more instructions, the cpu script 2% fewer (bench/README.md).
set(quickjs_force_inline "${CMAKE_BINARY_DIR}/_deps/quickjs_force_inline.h")
file(CONFIGURE OUTPUT "${quickjs_force_inline}"
  CONTENT "#define inline inline __attribute__((always_inline))\n")
set_source_files_properties("${CMAKE_BINARY_DIR}/_deps/quickjs_norv.c" PROPERTIES COMPILE_OPTIONS
  "$<$<CONFIG:Release>:-Os>;$<$<CONFIG:Release>:-include>;$<$<CONFIG:Release>:${quickjs_force_inline}>")
target_include_directories(quickjs SYSTEM PUBLIC ${quickjs_dir})
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m Threads::Threads)
