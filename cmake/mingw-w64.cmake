# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain
# (package g++-mingw-w64-x86-64). The POSIX thread model is taken when it is
# installed, so the standard thread library is complete; the top-level
# CMakeLists links everything statically, so the executable needs no DLL
# beyond the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRAMUTEX_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(TRAMUTEX_MINGW_CXX NAMES ${TRAMUTEX_MINGW_TRIPLE}-g++-posix ${TRAMUTEX_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(TRAMUTEX_MINGW_CC NAMES ${TRAMUTEX_MINGW_TRIPLE}-gcc-posix ${TRAMUTEX_MINGW_TRIPLE}-gcc)
find_program(TRAMUTEX_MINGW_RC NAMES ${TRAMUTEX_MINGW_TRIPLE}-windres)
# Makes the import library of xmllite.dll (records/CMakeLists.txt).
find_program(CMAKE_DLLTOOL NAMES ${TRAMUTEX_MINGW_TRIPLE}-dlltool REQUIRED)

set(CMAKE_CXX_COMPILER ${TRAMUTEX_MINGW_CXX})
if(TRAMUTEX_MINGW_CC)
  set(CMAKE_C_COMPILER ${TRAMUTEX_MINGW_CC})
endif()
if(TRAMUTEX_MINGW_RC)
  set(CMAKE_RC_COMPILER ${TRAMUTEX_MINGW_RC})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${TRAMUTEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and libgcc are linked in, not looked up as DLLs at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
