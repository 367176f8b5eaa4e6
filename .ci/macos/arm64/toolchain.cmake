# arm64 macOS, as on a Mac with Apple silicon.
set(CMAKE_SYSTEM_PROCESSOR arm64)
include(${CMAKE_CURRENT_LIST_DIR}/../toolchain.cmake)
