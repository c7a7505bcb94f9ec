# Cross build for 64-bit little-endian MIPS (Debian's mips64el: long double is binary128) with Debian's g++-mips64el-linux-gnuabi64; run under qemu-mips64el-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(SPLINE_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(SPLINE_CROSS_ARCHITECTURE mips64el)
set(SPLINE_CROSS_MULTIARCH mips64el-linux-gnuabi64)
set(SPLINE_CROSS_QEMU qemu-mips64el-static)
set(SPLINE_CROSS_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
