# libuv, the event loop under the runtime, as the target `libuv`. By default it
# is compiled from Debian's libuv1 source package (scripts/fetch_sources.sh
# libuv) into a static, position-independent library with hidden symbols, like
# QuickJS: the Windows presets have no other libuv, and natively Debian's
# libuv1-dev offers only a shared library bound at load time (its static
# archive is not position-independent), which costs a packed hello world about
# a tenth of its start-up. -DNORV_LIBUV_FROM_SOURCE=OFF links libuv1-dev's
# shared library instead.
set(NORV_LIBUV_VERSION "1.44.2")
set(NORV_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "Folder holding downloaded source tarballs")
option(NORV_LIBUV_FROM_SOURCE "Compile libuv from the libuv1 source tarball" ON)
find_package(Threads REQUIRED)

if(NOT NORV_LIBUV_FROM_SOURCE)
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

# The source lists of libuv's own build for these systems.
set(libuv_sources fs-poll.c idna.c inet.c random.c strscpy.c strtok.c threadpool.c timer.c
    uv-common.c uv-data-getter-setters.c version.c)
if(WIN32)
  list(APPEND libuv_sources
    win/async.c win/core.c win/detect-wakeup.c win/dl.c win/error.c win/fs.c win/fs-event.c
    win/getaddrinfo.c win/getnameinfo.c win/handle.c win/loop-watcher.c win/pipe.c win/thread.c
    win/poll.c win/process.c win/process-stdio.c win/signal.c win/snprintf.c win/stream.c
    win/tcp.c win/tty.c win/udp.c win/util.c win/winapi.c win/winsock.c)
  set(libuv_defines WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0602)
  set(libuv_libraries psapi user32 advapi32 iphlpapi userenv ws2_32)
  # mingw puts zero-initialised data in its own .data$ section under
  # -fdata-sections: libuv's 2.6 MB file-descriptor table would fill the DLL.
  set(libuv_options -fno-data-sections)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    # As for QuickJS: the PE linker keeps every function that has unwind
    # tables, and no C++ exception passes through libuv.
    list(APPEND libuv_options -fno-asynchronous-unwind-tables)
  endif()
else()
  list(APPEND libuv_sources
    unix/async.c unix/core.c unix/dl.c unix/fs.c unix/getaddrinfo.c unix/getnameinfo.c
    unix/loop-watcher.c unix/loop.c unix/pipe.c unix/poll.c unix/process.c
    unix/random-devurandom.c unix/signal.c unix/stream.c unix/tcp.c unix/thread.c unix/tty.c
    unix/udp.c unix/proctitle.c unix/linux-core.c unix/linux-inotify.c unix/linux-syscalls.c
    unix/procfs-exepath.c unix/random-getrandom.c unix/random-sysctl-linux.c unix/epoll.c)
  set(libuv_defines _FILE_OFFSET_BITS=64 _LARGEFILE_SOURCE _GNU_SOURCE _POSIX_C_SOURCE=200112)
  set(libuv_libraries Threads::Threads ${CMAKE_DL_LIBS} rt)
endif()
list(TRANSFORM libuv_sources PREPEND "${libuv_dir}/src/")
add_library(libuv STATIC ${libuv_sources})
target_include_directories(libuv SYSTEM PUBLIC "${libuv_dir}/include" PRIVATE "${libuv_dir}/src")
target_compile_definitions(libuv PRIVATE ${libuv_defines})
set_target_properties(libuv PROPERTIES C_STANDARD 90 C_EXTENSIONS ON C_VISIBILITY_PRESET hidden
                                       POSITION_INDEPENDENT_CODE ON)
# Third-party code: none of our warning flags; -O2 as libuv's own release
# build has it (-O1 in debug builds, or sanitizer builds crawl).
target_compile_options(libuv PRIVATE -w $<$<CONFIG:Debug>:-O1> $<$<CONFIG:Release>:-Os> ${libuv_options})
target_link_libraries(libuv PUBLIC ${libuv_libraries})
