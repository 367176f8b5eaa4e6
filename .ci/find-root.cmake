# Included by each toolchain file: libraries and packages (GoogleTest) come
# from the target's prefixes, listed in CMAKE_FIND_ROOT_PATH, and programs
# (Python, readelf) from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
