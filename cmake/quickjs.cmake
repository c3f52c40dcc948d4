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

add_library(quickjs STATIC
  ${quickjs_dir}/quickjs.c
  ${quickjs_dir}/dtoa.c
  ${quickjs_dir}/libregexp.c
  ${quickjs_dir}/libunicode.c
  ${quickjs_dir}/cutils.c)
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
target_include_directories(quickjs SYSTEM PUBLIC ${quickjs_dir})
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m Threads::Threads)
