# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread works).
# KSBY_WINDOWS_PREFIX: the third-party libraries built by scripts/windows-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KSBY_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KSBY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KSBY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KSBY_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KSBY_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KSBY_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KSBY_WINDOWS_PREFIX)
if(NOT KSBY_WINDOWS_PREFIX AND DEFINED ENV{KSBY_WINDOWS_PREFIX})
    set(KSBY_WINDOWS_PREFIX $ENV{KSBY_WINDOWS_PREFIX})
endif()

# Only the mingw sysroot and our prefix: nothing from /usr/include or /usr/lib leaks in.
set(CMAKE_FIND_ROOT_PATH /usr/${KSBY_MINGW_TRIPLE})
if(KSBY_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${KSBY_WINDOWS_PREFIX})
    list(PREPEND CMAKE_PREFIX_PATH ${KSBY_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only in the prefix.
set(ENV{PKG_CONFIG_LIBDIR} "${KSBY_WINDOWS_PREFIX}/lib/pkgconfig:${KSBY_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")

# Static: the programs need no DLL of the compiler (libstdc++, libgcc, winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debian's mingw zlib ships an import library too; the static one is wanted.
set(ZLIB_USE_STATIC_LIBS ON)
# Windows 10 API level (SetThreadDescription, SHGetKnownFolderPath, IPv6 helpers).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")

# Tests run through Wine; scripts/test sets WINEPREFIX and WINEDEBUG.
find_program(KSBY_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KSBY_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KSBY_WINE64})
endif()
