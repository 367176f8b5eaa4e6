# Cross-compiles for macOS with the Zig toolchain (ZIG names its zig
# executable) for CMAKE_SYSTEM_PROCESSOR (x86_64 or arm64), whose own
# toolchain file sets it and includes this one, and LLVM's archiver. Zig
# brings macOS's headers and system library. The built programs cannot run
# here; the build proves that they compile and link for macOS.
set(CMAKE_SYSTEM_NAME Darwin)
string(REPLACE arm64 aarch64 target ${CMAKE_SYSTEM_PROCESSOR}-macos)
set(CMAKE_C_COMPILER $ENV{ZIG} cc -target ${target})
set(CMAKE_CXX_COMPILER $ENV{ZIG} c++ -target ${target})
set(CMAKE_AR /usr/bin/llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14 CACHE FILEPATH "")
# Nothing is installed from this build, so install_name_tool, which only an
# install runs, is none.
set(CMAKE_INSTALL_NAME_TOOL /bin/false CACHE FILEPATH "")
# Zig brings macOS's headers and libraries itself: no SDK to look for.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")

# Libraries and packages (GoogleTest) come from the macOS prefixes listed in
# CMAKE_FIND_ROOT_PATH, programs from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
