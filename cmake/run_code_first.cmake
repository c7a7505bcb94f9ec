# The code of a command-line run at the front of the program's text (cmake/run_code_first.ld):
# the linker's own script for the program's link, as `-Wl,--verbose` prints it, with those lines
# at the head of its .text statement, given to the link with -T. One .text stays, so debuggers,
# valgrind and perf name every function as before. The relative relocations are packed as well.
# Sets SPLINE_RUN_CODE_FIRST to the script made,
# or leaves it empty where the linker's script has no .text statement of the expected shape (the
# program is then linked as it always was).
function(spline_run_code_first target)
  set(SPLINE_RUN_CODE_FIRST "" PARENT_SCOPE)
  set(fragment "${CMAKE_CURRENT_SOURCE_DIR}/cmake/run_code_first.ld")
  set(probe_dir "${CMAKE_CURRENT_BINARY_DIR}/run_code_first")
  file(MAKE_DIRECTORY "${probe_dir}")
  file(WRITE "${probe_dir}/probe.cc" "int main() { return 0; }\n")
  separate_arguments(link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${link_flags} -static-libstdc++ -static-libgcc
            -Wl,-z,pack-relative-relocs -Wl,--verbose probe.cc -o probe
    WORKING_DIRECTORY "${probe_dir}" OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE linked)
  string(FIND "${verbose}" "==================================================" first)
  if(NOT linked EQUAL 0 OR first EQUAL -1)
    message(STATUS "The linker printed no script: the run's code is not put first")
    return()
  endif()
  math(EXPR first "${first} + 50")
  string(SUBSTRING "${verbose}" ${first} -1 script)
  string(FIND "${script}" "==================================================" last)
  string(SUBSTRING "${script}" 0 ${last} script)
  set(head "\n  .text           :\n  {\n")
  string(FIND "${script}" "${head}" at)
  if(at EQUAL -1)
    message(STATUS "The linker's script has no .text statement as expected: the run's code is not put first")
    return()
  endif()
  file(READ "${fragment}" lines)
  if(SPLINE_SOFT_EXTENDED)  # the arithmetic in software: its object is on the run's path too
    string(REPLACE "    *libspline_numerics.a:reals.cc.o(" "    *libspline_numerics.a:soft_extended.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)\n    *libspline_numerics.a:reals.cc.o(" lines "${lines}")
  endif()
  # .fini, which every run's end calls, goes before .text with .init, not after the code no run
  # needs (where the window mapped around it would be that code).
  set(fini "  .fini           :\n  {\n    KEEP (*(SORT_NONE(.fini)))\n  }\n")
  string(FIND "${script}" "${fini}" fini_at)
  if(NOT fini_at EQUAL -1)
    string(REPLACE "${fini}" "" script "${script}")
    string(REPLACE "${head}" "\n${fini}${head}" script "${script}")
  endif()
  string(REPLACE "${head}" "${head}${lines}" script "${script}")
  set(made "${CMAKE_CURRENT_BINARY_DIR}/natspline.ld")
  file(WRITE "${made}" "${script}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${fragment}")
  # The relative relocations packed (DT_RELR, C library 2.36 on): the loader reads and the run
  # maps a page or three fewer of the program's.
  target_link_options(${target} PRIVATE "LINKER:-T,${made}" "LINKER:-z,pack-relative-relocs")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${made}")
  set(SPLINE_RUN_CODE_FIRST "${made}" PARENT_SCOPE)
endfunction()
