# Cross build for 32-bit ARM with hardware floating point (Debian's armhf: long double is double) with Debian's g++-arm-linux-gnueabihf; run under qemu-arm-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(SPLINE_CROSS_TRIPLET arm-linux-gnueabihf)
set(SPLINE_CROSS_ARCHITECTURE armhf)
set(SPLINE_CROSS_MULTIARCH arm-linux-gnueabihf)
set(SPLINE_CROSS_QEMU qemu-arm-static)
set(SPLINE_CROSS_FLAGS "-Wno-psabi")  # GCC 7.1's change of ABI, noted at every std::initializer_list
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
