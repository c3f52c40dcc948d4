# Shared by the mingw-w64 toolchain files, which set NORV_MINGW_TRIPLET and the
# processor first.
set(CMAKE_C_COMPILER ${NORV_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${NORV_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${NORV_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${NORV_MINGW_TRIPLET}-gcc-ar-win32 CACHE FILEPATH "")
set(CMAKE_RANLIB ${NORV_MINGW_TRIPLET}-gcc-ranlib-win32 CACHE FILEPATH "")
set(CMAKE_STRIP ${NORV_MINGW_TRIPLET}-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${NORV_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${NORV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-time and winpthread linked statically into every program and
# the DLL. Our own DLL's import library is linked by its path, so -static does not
# get in the way of importing norvrt.dll.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Release programs and the DLL are stripped when linked; the packing tool copies the
# already stripped loader (strip would drop anything appended to a packed file).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
