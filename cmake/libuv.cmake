# libuv, the event loop under the runtime. Native builds link Debian's
# libuv1-dev (its shared library: the static archive is not position-independent,
# and the runtime is a shared library). The Windows presets compile it from Debian's
# libuv1 source package (scripts/fetch_sources.sh libuv) into a static library,
# like QuickJS. Either way the target is `libuv`.
set(NORV_LIBUV_VERSION "1.44.2")
set(NORV_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "Folder holding downloaded source tarballs")
find_package(Threads REQUIRED)

if(NOT WIN32)
  find_path(NORV_LIBUV_INCLUDE_DIR uv.h)
  find_library(NORV_LIBUV_LIBRARY NAMES uv)
  if(NOT NORV_LIBUV_INCLUDE_DIR OR NOT NORV_LIBUV_LIBRARY)
    message(FATAL_ERROR "libuv not found: install libuv1-dev (scripts/install_deps.sh)")
  endif()
  add_library(libuv SHARED IMPORTED GLOBAL)
  set_target_properties(libuv PROPERTIES
    IMPORTED_LOCATION "${NORV_LIBUV_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${NORV_LIBUV_INCLUDE_DIR}")
  return()
endif()

file(GLOB libuv_tarball "${NORV_DEPS_DIR}/libuv1_${NORV_LIBUV_VERSION}.orig.tar.*")
if(NOT libuv_tarball)
  message(FATAL_ERROR "libuv source not found in ${NORV_DEPS_DIR}: run scripts/fetch_sources.sh libuv")
endif()
list(GET libuv_tarball 0 libuv_tarball)
set(libuv_dir "${CMAKE_BINARY_DIR}/_deps/libuv1-${NORV_LIBUV_VERSION}")
if(NOT EXISTS "${libuv_dir}/include/uv.h")
  file(ARCHIVE_EXTRACT INPUT "${libuv_tarball}" DESTINATION "${CMAKE_BINARY_DIR}/_deps")
endif()

set(libuv_sources fs-poll.c idna.c inet.c random.c strscpy.c strtok.c threadpool.c timer.c
    uv-common.c uv-data-getter-setters.c version.c
    win/async.c win/core.c win/detect-wakeup.c win/dl.c win/error.c win/fs.c win/fs-event.c
    win/getaddrinfo.c win/getnameinfo.c win/handle.c win/loop-watcher.c win/pipe.c win/thread.c
    win/poll.c win/process.c win/process-stdio.c win/signal.c win/snprintf.c win/stream.c
    win/tcp.c win/tty.c win/udp.c win/util.c win/winapi.c win/winsock.c)
list(TRANSFORM libuv_sources PREPEND "${libuv_dir}/src/")
add_library(libuv STATIC ${libuv_sources})
target_include_directories(libuv SYSTEM PUBLIC "${libuv_dir}/include" PRIVATE "${libuv_dir}/src")
target_compile_definitions(libuv PRIVATE WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0602)
set_target_properties(libuv PROPERTIES C_STANDARD 90 C_EXTENSIONS ON C_VISIBILITY_PRESET hidden)
# Third-party code: none of our warning flags.
target_compile_options(libuv PRIVATE -w)
target_link_libraries(libuv PUBLIC psapi user32 advapi32 iphlpapi userenv ws2_32)
