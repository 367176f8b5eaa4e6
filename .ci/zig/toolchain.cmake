# Builds with the Zig toolchain (ZIG names its zig executable) for the target
# ZIG_TARGET names: x86_64-linux-musl, a second C library, whose programs are
# static and run on this machine as they are; or x86_64-macos and
# aarch64-macos, whose programs cannot run here, so that the build proves
# they compile and link. Zig brings each target's headers and C library;
# LLVM's archiver packs the libraries.
set(target $ENV{ZIG_TARGET})
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${target})
set(CMAKE_C_COMPILER $ENV{ZIG} cc -target ${target})
set(CMAKE_CXX_COMPILER $ENV{ZIG} c++ -target ${target})
set(CMAKE_AR /usr/bin/llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14 CACHE FILEPATH "")
if(target MATCHES "-macos$")
  set(CMAKE_SYSTEM_NAME Darwin)
  string(REPLACE aarch64 arm64 CMAKE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
  # Nothing is installed from this build, so install_name_tool, which only an
  # install runs, is none; and Zig brings macOS's headers and libraries
  # itself: no SDK to look for.
  set(CMAKE_INSTALL_NAME_TOOL /bin/false CACHE FILEPATH "")
  set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
  set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
else()
  set(CMAKE_SYSTEM_NAME Linux)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../find-root.cmake)
