# Cross build for 64-bit RISC-V with Debian 12's g++-riscv64-linux-gnu over Debian 13's riscv64
# packages (riscv64 is no Debian 12 architecture), run on Debian 13's C library under
# qemu-riscv64-static (cmake/cross-linux.cmake).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SPLINE_CROSS_TRIPLET riscv64-linux-gnu)
set(SPLINE_CROSS_ARCHITECTURE riscv64)
set(SPLINE_CROSS_MULTIARCH riscv64-linux-gnu)
set(SPLINE_CROSS_QEMU qemu-riscv64-static)
set(SPLINE_CROSS_FLAGS "")
set(SPLINE_CROSS_RUNTIME_OF_THE_FOLDER ON)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
