# Cross-compiling for 64-bit Windows with Debian's mingw-w64, in its POSIX
# threads flavour: Qt's threads need std::thread, which the win32 flavour lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(MIV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MIV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MIV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MIV_MINGW_TRIPLE}-windres)

# Libraries and headers come from the Windows side only (mingw's, and the
# Windows Qt named by CMAKE_PREFIX_PATH); programs, the host's Qt tools among
# them, from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MIV_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs each Windows test under Wine through a wrapper that gives the test
# a prefix, a wineserver and an X server of its own, so that the tests can run
# side by side; scripts/wine-tests.sh installs Wine and sets up what the
# wrapper reads. Set whether or not Wine is installed yet: the build comes first.
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
