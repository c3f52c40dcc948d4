# Cross build for 32-bit Windows with Debian's mingw-w64 compilers, thread
# model win32: with the C and C++ run-time linked statically the programs need no
# mingw DLLs, only Windows' own and norvrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(NORV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
