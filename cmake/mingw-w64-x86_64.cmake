# Cross-building the core and the companion for 64-bit Windows with Debian's
# mingw-w64 (the POSIX threads flavour, which GoogleTest's threads need).
# scripts/build-windows.sh uses it; the test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${GLOSSIK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC keeps the stack 16-byte aligned on Windows but may still spill AVX
# registers with aligned moves: the assembler turns those into unaligned
# ones. The core and the companion link everything in, so they need no DLL
# beside them; Qt and the window built against it use the compiler's DLLs
# (GLOSSIK_WINDOWS_SHARED_RUNTIME=ON), since Qt's DLLs already do.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
if(NOT GLOSSIK_WINDOWS_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

find_program(GLOSSIK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(GLOSSIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLOSSIK_WINE})
endif()
