# Builds for x86-64 Linux with musl, a second C library, with the Zig
# toolchain (ZIG names its zig executable), and LLVM's archiver. The programs
# are static and run on this machine as they are.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $ENV{ZIG} cc -target x86_64-linux-musl)
set(CMAKE_CXX_COMPILER $ENV{ZIG} c++ -target x86_64-linux-musl)
set(CMAKE_AR /usr/bin/llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14 CACHE FILEPATH "")

# Libraries and packages (GoogleTest) come from the musl prefixes listed in
# CMAKE_FIND_ROOT_PATH, programs from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
