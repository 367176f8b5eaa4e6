# x86-64 macOS, as on an Intel Mac.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/../toolchain.cmake)
