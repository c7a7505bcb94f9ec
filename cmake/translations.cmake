# The message catalogues: po/LANG.po (the languages of po/LINGUAS), each checked and compiled by
# msgfmt into LOCALE/LANG/LC_MESSAGES/natspline.mo of the build folder. Linux installs them in the
# system's locale folder, where the C library's gettext finds them; Windows and the web page
# carry them inside the program (catalogues.inc, read by platform/translation_built_in.cc).
# The template po/natspline.pot is made from the sources: `cmake --build build --target
# po_template` (scripts/po-template.sh); the test po_catalogue says whether it is current.

include(GNUInstallDirs)
find_program(SPLINE_MSGFMT msgfmt REQUIRED)

file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/po/LINGUAS SPLINE_LANGUAGES REGEX "^[a-z]")
set(SPLINE_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/locale)
set(spline_mo_files)
foreach(language ${SPLINE_LANGUAGES})
  set(folder ${SPLINE_LOCALE_BUILD_DIR}/${language}/LC_MESSAGES)
  set(po ${CMAKE_CURRENT_SOURCE_DIR}/po/${language}.po)
  add_custom_command(OUTPUT ${folder}/natspline.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${SPLINE_MSGFMT} --check -o ${folder}/natspline.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the catalogue po/${language}.po"
    VERBATIM)
  list(APPEND spline_mo_files ${folder}/natspline.mo)
  if(NOT WIN32 AND NOT EMSCRIPTEN)
    install(FILES ${folder}/natspline.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endif()
endforeach()
add_custom_target(spline_catalogues ALL DEPENDS ${spline_mo_files})

if(WIN32 OR EMSCRIPTEN)
  set(spline_embedded ${CMAKE_BINARY_DIR}/po/catalogues.inc)
  add_custom_command(OUTPUT ${spline_embedded}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${spline_embedded}" "-DLANGUAGES=${SPLINE_LANGUAGES}"
            "-DLOCALE_DIR=${SPLINE_LOCALE_BUILD_DIR}" -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_catalogues.cmake
    DEPENDS ${spline_mo_files} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_catalogues.cmake
    COMMENT "Building the catalogues into the program"
    VERBATIM)
  # Its own target too, for the static checks, which read the sources without building them.
  add_custom_target(spline_embedded_catalogues DEPENDS ${spline_embedded})
  target_sources(spline_platform PRIVATE ${spline_embedded} platform/translation_built_in.cc)
  target_include_directories(spline_platform PRIVATE ${CMAKE_BINARY_DIR}/po)
else()
  # The folder from the program's (the package installs under another prefix than the one
  # configured), and the configured one where the program is not where it was installed.
  file(RELATIVE_PATH spline_locale_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  target_compile_definitions(spline_platform PRIVATE
    SPLINE_LOCALE_DIR="${CMAKE_INSTALL_FULL_LOCALEDIR}"
    SPLINE_LOCALE_FROM_PROGRAM="${spline_locale_from_program}")
endif()

add_custom_target(po_template
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/po-template.sh
  COMMENT "Writing po/natspline.pot from the sources"
  VERBATIM)
