# Cross-compiling for Linux on 64-bit ARM with Debian's cross compilers; tests
# run under qemu-aarch64 with ROOT as the target's file system: Debian's own
# arm64 packages unpacked there (scripts/arm64/test.sh makes it).
#   cmake -S . -B build-arm64/build -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DSCORLANE_CROSS_ROOT=$PWD/build-arm64/root
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(SCORLANE_CROSS_ROOT "" CACHE PATH "The target's file system: Lua headers, libraries and interpreters")
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${SCORLANE_CROSS_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${SCORLANE_CROSS_ROOT})
# The unpacked libraries need each other at link time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${SCORLANE_CROSS_ROOT}/usr/lib/aarch64-linux-gnu -Wl,-rpath-link,${SCORLANE_CROSS_ROOT}/lib/aarch64-linux-gnu")
# Debian's Lua headers include a file of their own from the multiarch folder.
set(CMAKE_C_FLAGS_INIT "-idirafter ${SCORLANE_CROSS_ROOT}/usr/include/aarch64-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
