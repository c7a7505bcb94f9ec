# Cross build for 32-bit x86 (Debian's i386: x87's extended format, no 128-bit integers) with Debian's g++-i686-linux-gnu; run under qemu-i386-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SPLINE_CROSS_TRIPLET i686-linux-gnu)
set(SPLINE_CROSS_ARCHITECTURE i386)
set(SPLINE_CROSS_MULTIARCH i386-linux-gnu)
set(SPLINE_CROSS_QEMU qemu-i386-static)
set(SPLINE_CROSS_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
