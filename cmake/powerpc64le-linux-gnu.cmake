# Cross build for 64-bit little-endian POWER (Debian's ppc64el: long double is IBM's double-double) with Debian's g++-powerpc64le-linux-gnu; run under qemu-ppc64le-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(SPLINE_CROSS_TRIPLET powerpc64le-linux-gnu)
set(SPLINE_CROSS_ARCHITECTURE ppc64el)
set(SPLINE_CROSS_MULTIARCH powerpc64le-linux-gnu)
set(SPLINE_CROSS_QEMU qemu-ppc64le-static)
set(SPLINE_CROSS_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
