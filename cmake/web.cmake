# The web build (emcmake cmake -S . -B build-web): the page, a static site in build-web/site/
# (index.html, its style, natspline.js with the page's script web/page.js, and natspline.wasm:
# nothing fetched from elsewhere), and the node command build-web/natspline-node.js over the machine's real files.
# Debian's emscripten runs its JavaScript optimizer under node, which finds its acorn only
# through NODE_PATH: the compiler and the linker are started with it (CMakeLists.txt).


# A command for node over the machine's real files, its exit code the process's.
function(spline_web_node_command target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_main,_umask --pre-js ${CMAKE_SOURCE_DIR}/web/node-pre.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node-pre.js)
endfunction()

function(spline_web_programs)
  set(sources ${CMAKE_SOURCE_DIR}/task/main.cc ${CMAKE_SOURCE_DIR}/task/devices_web.cc)

  # The node command: the program as on Linux over the real files, its exit code the process's.
  add_executable(natspline-node ${sources})
  target_link_libraries(natspline-node PRIVATE spline_task)
  set_target_properties(natspline-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  spline_web_node_command(natspline-node)

  # The page: its console's key waits are awaited in the page (asyncify), its folder in the
  # browser's storage (IDBFS, mounted at /files by web/page.js).
  add_executable(natspline-page ${sources})
  target_link_libraries(natspline-page PRIVATE spline_task)
  target_compile_definitions(natspline-page PRIVATE SPLINE_WEB_PAGE)
  set_target_properties(natspline-page PROPERTIES OUTPUT_NAME natspline SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
  target_link_options(natspline-page PRIVATE -sENVIRONMENT=web -sASYNCIFY=1
    -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=callMain,ccall
    -sEXPORTED_FUNCTIONS=_main,_setenv,_unsetenv,_umask
    -sINVOKE_RUN=0 --pre-js ${CMAKE_SOURCE_DIR}/web/page.js)
  foreach(file index.html page.css)
    add_custom_command(TARGET natspline-page POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/site/${file})
  endforeach()
  set_property(TARGET natspline-page APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/page.css)
endfunction()
