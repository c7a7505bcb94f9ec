# Cross build for 32-bit ARM with software floating point (Debian's armel) with Debian's g++-arm-linux-gnueabi; run under qemu-arm-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(SPLINE_CROSS_TRIPLET arm-linux-gnueabi)
set(SPLINE_CROSS_ARCHITECTURE armel)
set(SPLINE_CROSS_MULTIARCH arm-linux-gnueabi)
set(SPLINE_CROSS_QEMU qemu-arm-static)
set(SPLINE_CROSS_FLAGS "-Wno-psabi")  # GCC 7.1's change of ABI, noted at every std::initializer_list
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
