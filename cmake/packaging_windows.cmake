# The Windows packages of the cross build (cmake/x86_64-w64-mingw32.cmake): a zip and a per-user
# installer, both of the same four files.
#
#   cd build-win && cpack -G ZIP       # natspline-<version>-win64.zip, one folder of that name
#   cd build-win && cpack -G NSIS64    # natspline-<version>-win64.exe (makensis: Debian's nsis)
#
# Installed (in the zip's folder, or the installer's program folder):
#   natspline.exe
#   nodes.dat                 sample/nodes.dat
#   README.txt                packaging/windows/README.txt (the Windows user's own), UTF-8 with a
#                             byte order mark, CR LF
#   LICENSE.txt               LICENSE, CR LF
#   natspline-console.cmd     the installer's only (the Start menu's console): not in the zip
#
# The installer (packaging/windows/NSIS.template.in, CPACK_MODULE_PATH) installs for the user who
# runs it, without administrator rights, into $LOCALAPPDATA\Programs\natspline, copies the sample
# into Documents\natspline and makes the Start menu's entry, a console there;
# tests/windows_package_test.py installs and uninstalls it under wine.

set(SPLINE_WINDOWS_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging/windows")
set(SPLINE_WINDOWS_TEXT_DIR "${PROJECT_BINARY_DIR}/packaging/windows")

# Text files with CR LF for Windows' own editors, written when configuring (CPack wants the licence
# then); a change of the source configures again. BOM: UTF-8's byte order mark first, by which
# older Notepads tell UTF-8 from the system's code page.
function(spline_crlf_copy source output)
  cmake_parse_arguments(PARSE_ARGV 2 arg BOM "" "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(arg_BOM)
    string(ASCII 239 187 191 bom)
    string(PREPEND text "${bom}")
  endif()
  set(old "")
  if(EXISTS "${output}")
    file(READ "${output}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${output}" "${text}")
  endif()
endfunction()
set(SPLINE_README_TXT "${SPLINE_WINDOWS_TEXT_DIR}/README.txt")
set(SPLINE_LICENSE_TXT "${SPLINE_WINDOWS_TEXT_DIR}/LICENSE.txt")
set(SPLINE_CONSOLE_CMD "${SPLINE_WINDOWS_TEXT_DIR}/natspline-console.cmd")
spline_crlf_copy("${SPLINE_WINDOWS_PACKAGING_DIR}/README.txt" "${SPLINE_README_TXT}" BOM)
spline_crlf_copy("${PROJECT_SOURCE_DIR}/LICENSE" "${SPLINE_LICENSE_TXT}")
spline_crlf_copy("${SPLINE_WINDOWS_PACKAGING_DIR}/natspline-console.cmd" "${SPLINE_CONSOLE_CMD}")

# Stripping a Windows program (CPACK_STRIP_FILES) writes the time into its header: the program's
# build time instead, unless SOURCE_DATE_EPOCH is set, so that the zip and the installer made
# from one build carry the same natspline.exe.
install(CODE [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(TIMESTAMP "$<TARGET_FILE:natspline>" spline_build_time "%s" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${spline_build_time}")
endif()
]])
install(TARGETS natspline RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/sample/nodes.dat" "${SPLINE_README_TXT}" "${SPLINE_LICENSE_TXT}"
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME natspline)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the natspline authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpolate a tabulated function by a natural cubic spline")
set(CPACK_RESOURCE_FILE_LICENSE "${SPLINE_LICENSE_TXT}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY natspline)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY natspline)

set(CPACK_MODULE_PATH "${SPLINE_WINDOWS_PACKAGING_DIR}")
set(CPACK_NSIS_DISPLAY_NAME natspline)
set(CPACK_NSIS_PACKAGE_NAME "natspline ${PROJECT_VERSION}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The console's script is the installer's own (File in the template): the zip is unpacked
# anywhere and has no Start menu.
set(CPACK_SPLINE_CONSOLE_SCRIPT "${SPLINE_CONSOLE_CMD}")

include(CPack)
