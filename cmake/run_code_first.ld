/* The code a command-line run executes, placed together at the front of the program's text: the
   lines below go at the head of the .text statement of the linker's own script for the link
   (cmake/run_code_first.cmake makes the script). A run maps the program's pages a window at a time
   as it first touches them, and each window counts in its resident set: with this code together,
   a run of 101 nodes touches two or three windows of the program's text instead of all of them.
   Only the order changes; a file missing here costs memory, never a result. The objects are the
   ones whose functions a command-line run executes (tests/run_code_first.py checks that under
   callgrind; cmake/run_code_first.cmake adds the software extended format's where it is the
   format); their seldom used functions are marked cold and stay behind (.text.unlikely). */
    *Scrt1.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *crtbeginS.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libc_nonshared.a:*(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libgcc.a:*(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *main.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *devices_posix.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:command_line.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:settings.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:program.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:run_task.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:loading.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:results_file.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_task.a:decimal.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_numerics.a:reals.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_numerics.a:spline.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:text_file.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:text_file_posix.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:last_nets_posix.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:environment_posix.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:run_end.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:graphics_memory.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libspline_platform.a:graphics_sdl.cc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libstdc++.a:eh_alloc.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libstdc++.a:new_op.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libstdc++.a:del_op.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    *libstdc++.a:del_ops.o(.text .text.startup .text.startup.* .text.hot .text.hot.* .text._*)
    HIDDEN(__spline_run_code_end = .);
