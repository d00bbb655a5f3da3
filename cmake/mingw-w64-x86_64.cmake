# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-thread
# compilers: GoogleTest needs std::thread). Tests run under Wine.
#   cmake -S . -B build-windows/x86_64/build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DSCORLANE_WINDOWS_LUA=build-windows/x86_64/hosts
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# SCORLANE_WINE names the Wine to run the tests with (a list: a program and its
# arguments); plain "wine" by default.
set(SCORLANE_WINE wine CACHE STRING "The Wine command that runs the Windows tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${SCORLANE_WINE})
