# The libraries under `crypto` and `zlib`. Native builds use Debian's
# libcrypto (libssl-dev: its headers at build time, libcrypto.so.3 opened on
# first use, see runtime/host/crypto_platform_posix.cpp) and link zlib (zlib1g-dev). The Windows presets use the
# platform's own cryptography (CNG, bcrypt.dll, a system DLL) and Debian's
# mingw build of zlib (libz-mingw-w64-dev), linked statically so that
# norvrt.dll needs no zlib DLL beside it. Targets: `norv_crypto_lib`, `norv_zlib`.
add_library(norv_crypto_lib INTERFACE)
add_library(norv_zlib INTERFACE)

if(WIN32)
  target_link_libraries(norv_crypto_lib INTERFACE bcrypt)
  # zlib.h sits in the cross compiler's own include folder: naming that folder
  # again would break the C++ headers' #include_next.
  find_file(NORV_ZLIB_STATIC libz.a PATHS /usr/${NORV_MINGW_TRIPLET}/lib NO_DEFAULT_PATH)
  if(NOT NORV_ZLIB_STATIC OR NOT EXISTS /usr/${NORV_MINGW_TRIPLET}/include/zlib.h)
    message(FATAL_ERROR "mingw zlib not found: install libz-mingw-w64-dev (scripts/install_windows_deps.sh)")
  endif()
  target_link_libraries(norv_zlib INTERFACE "${NORV_ZLIB_STATIC}")
  return()
endif()

find_package(OpenSSL 3 COMPONENTS Crypto)
find_package(ZLIB)
if(NOT OPENSSL_FOUND OR NOT ZLIB_FOUND)
  message(FATAL_ERROR "libcrypto or zlib not found: install libssl-dev and zlib1g-dev (scripts/install_deps.sh)")
endif()
target_include_directories(norv_crypto_lib SYSTEM INTERFACE "${OPENSSL_INCLUDE_DIR}")
target_link_libraries(norv_crypto_lib INTERFACE ${CMAKE_DL_LIBS})
# Debian's libz.a is position-independent: inside libnorvrt.so, hidden, it
# spares every app the loading and binding of libz.so at start-up.
find_library(NORV_ZLIB_STATIC NAMES libz.a)
if(NORV_ZLIB_STATIC AND NOT NORV_SANITIZE)
  target_include_directories(norv_zlib SYSTEM INTERFACE "${ZLIB_INCLUDE_DIRS}")
  target_link_libraries(norv_zlib INTERFACE "${NORV_ZLIB_STATIC}")
else()
  target_link_libraries(norv_zlib INTERFACE ZLIB::ZLIB)
endif()
