# What the cross builds for Linux share (included by cmake/<triplet>.cmake, which sets the
# compiler's triplet, Debian's architecture and multiarch folder and the emulator): Debian's cross
# compiler with its own C library and C++ runtime in /usr/<triplet>, the other libraries and
# headers from the folder `scripts/install-deps.sh all` unpacks Debian's packages into
# (build-deps/sysroot-<architecture>, scripts/cross-sysroots.sh), nothing of this machine's.
# Programs run through qemu-user with the cross compiler's runtime and the folder's libraries
# named first (LD_LIBRARY_PATH): the loader would otherwise take this machine's /etc/ld.so.cache,
# which can name another build of the C library for the same processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${SPLINE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SPLINE_CROSS_TRIPLET}-g++)
get_filename_component(spline_sysroot "${CMAKE_CURRENT_LIST_DIR}/../build-deps/sysroot-${SPLINE_CROSS_ARCHITECTURE}" ABSOLUTE)
if(NOT EXISTS ${spline_sysroot}/versions.txt)
  message(FATAL_ERROR "no ${spline_sysroot}: scripts/install-deps.sh all (scripts/cross-sysroots.sh) unpacks it")
endif()
set(spline_libraries ${spline_sysroot}/usr/lib/${SPLINE_CROSS_MULTIARCH})
# libpulse's own library lies in a folder of its own (its RUNPATH, here a path of the folder).
set(spline_library_path
    ${spline_libraries}:${spline_libraries}/pulseaudio:${spline_sysroot}/lib/${SPLINE_CROSS_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH /usr/${SPLINE_CROSS_TRIPLET} ${spline_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${SPLINE_CROSS_MULTIARCH})
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${spline_sysroot})
set(ENV{PKG_CONFIG_LIBDIR} ${spline_libraries}/pkgconfig:${spline_sysroot}/usr/share/pkgconfig)
# The folder's headers after the compiler's own (it holds no C library headers).
set(spline_includes "-idirafter ${spline_sysroot}/usr/include/${SPLINE_CROSS_MULTIARCH} -idirafter ${spline_sysroot}/usr/include")
set(CMAKE_C_FLAGS_INIT "${SPLINE_CROSS_FLAGS} ${spline_includes}")
set(CMAKE_CXX_FLAGS_INIT "${SPLINE_CROSS_FLAGS} ${spline_includes}")
# The libraries' own dependencies are found in the folder at link time.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${spline_library_path}")
if(SPLINE_CROSS_RUNTIME_OF_THE_FOLDER)
  # The folder brings a newer C library and C++ runtime than the compiler's (riscv64's, of Debian
  # 13): programs run on those (built against the older ones, which they keep working with), and
  # the libraries' references to the newer ones' symbols are left to the run. GoogleTest is
  # built from this machine's sources.
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--allow-shlib-undefined")
  set(SPLINE_GOOGLETEST_FROM_SOURCE ON)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPLINE_CROSS_QEMU} -L ${spline_sysroot}
      -E LD_LIBRARY_PATH=${spline_library_path})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPLINE_CROSS_QEMU} -L /usr/${SPLINE_CROSS_TRIPLET}
      -E LD_LIBRARY_PATH=/usr/${SPLINE_CROSS_TRIPLET}/lib:${spline_library_path})
endif()
