# Cross build for 64-bit IBM Z (Debian's s390x: big-endian) with Debian's g++-s390x-linux-gnu; run under qemu-s390x-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SPLINE_CROSS_TRIPLET s390x-linux-gnu)
set(SPLINE_CROSS_ARCHITECTURE s390x)
set(SPLINE_CROSS_MULTIARCH s390x-linux-gnu)
set(SPLINE_CROSS_QEMU qemu-s390x-static)
set(SPLINE_CROSS_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
