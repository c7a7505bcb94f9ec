# Cross build for 64-bit RISC-V (not a Debian 12 architecture: the program alone, on ppc64el's headers) with Debian's g++-riscv64-linux-gnu; run under qemu-riscv64-static
# (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SPLINE_CROSS_TRIPLET riscv64-linux-gnu)
set(SPLINE_CROSS_ARCHITECTURE riscv64)
set(SPLINE_CROSS_MULTIARCH riscv64-linux-gnu)
set(SPLINE_CROSS_QEMU qemu-riscv64-static)
set(SPLINE_CROSS_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
