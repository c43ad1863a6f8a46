# Cross-building talvane.exe for 64-bit Windows with Debian's mingw-w64
# (the posix thread flavour: std::thread and std::mutex need it), against the
# static libraries scripts/windows/build-deps puts into one prefix.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake
#
# The prefix comes from -DLUMIVEX_WIN_DEPS=..., else the environment variable
# of that name, else the cache folder build-deps uses by default. The unit
# tests run under Wine (ctest), through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMIVEX_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMIVEX_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMIVEX_WIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMIVEX_WIN_TRIPLE}-windres)

if(NOT LUMIVEX_WIN_DEPS)
  if(DEFINED ENV{LUMIVEX_WIN_DEPS} AND NOT "$ENV{LUMIVEX_WIN_DEPS}" STREQUAL "")
    set(LUMIVEX_WIN_DEPS "$ENV{LUMIVEX_WIN_DEPS}")
  else()
    set(LUMIVEX_WIN_DEPS /var/cache/lumivex-win/mingw64)
  endif()
endif()
set(LUMIVEX_WIN_DEPS "${LUMIVEX_WIN_DEPS}" CACHE PATH "Prefix of the Windows dependencies")
# try_compile projects read the toolchain file again without the cache.
set(ENV{LUMIVEX_WIN_DEPS} "${LUMIVEX_WIN_DEPS}")

# Libraries and headers from the prefix and the compiler's own sysroot only;
# programs (pkg-config, wx-config, windres) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${LUMIVEX_WIN_DEPS} /usr/${LUMIVEX_WIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the prefix's .pc files and nothing of the build machine's,
# and gives the static links (every private library too).
set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVEX_WIN_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# The prefix's wx-config, for its static MSW libraries.
set(wxWidgets_CONFIG_EXECUTABLE ${LUMIVEX_WIN_DEPS}/bin/wx-config CACHE FILEPATH "wx-config")
set(wxWidgets_CONFIG_OPTIONS --static=yes CACHE STRING "wx-config options")

# ctest starts the Windows test programs through Wine.
find_program(LUMIVEX_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMIVEX_WINE})
