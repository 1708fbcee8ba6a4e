# cmake --install: the programs in bin/, the data in share/tavro, the desktop
# entry, AppStream entry and icons in the freedesktop places, the manual
# pages, and the copyright file and changelog. The real `tavro` program lives
# in libexec/tavro; bin/tavro is a launcher that starts it in the data folder.
set(TAVRO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tavro)
set(TAVRO_INSTALL_PROGDIR ${CMAKE_INSTALL_LIBEXECDIR}/tavro)

# The launcher finds both from its own place, so the paths it holds are
# relative (the same under any prefix or DESTDIR). They go into the script
# single-quoted, so no character of a folder name can act as shell text.
file(RELATIVE_PATH TAVRO_REL_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tavro)
file(RELATIVE_PATH TAVRO_REL_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tavro/tavro)
foreach(v TAVRO_REL_DATA TAVRO_REL_PROGRAM)
  string(REPLACE "'" "'\\''" ${v} "${${v}}")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/tavro-launcher.sh.in ${CMAKE_BINARY_DIR}/launcher/tavro @ONLY)

install(TARGETS tavro RUNTIME DESTINATION ${TAVRO_INSTALL_PROGDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/tavro DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tavro-scan)
  install(TARGETS tavro-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The data files the program opens by bare name, as staged for the build's
# own runs (data/CMakeLists.txt): note table, chord list and file, input
# background, and the compiled help. Named one by one, so whatever a run
# leaves in the staged folder stays out of the install, and a help file that
# was not built stops the install instead of going missing.
install(FILES ${TAVRO_DATA_STAGED} ${TAVRO_HELP_FILE} DESTINATION ${TAVRO_INSTALL_DATADIR})

# The menu entry and the software centres' entry share one reverse-DNS id
# (TAVRO_APP_ID): share/applications/<id>.desktop and
# share/metainfo/<id>.metainfo.xml.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TAVRO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TAVRO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tavro.png)
endforeach()

# The manual pages tavro(1) and tavro-scan(1), compressed as man expects them
# (gzip -n: no name or time stamp inside, so a rebuild gives the same bytes).
set(TAVRO_MAN_PAGES "")
foreach(page tavro.1 tavro-scan.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page}
                     COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
                     DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page} COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND TAVRO_MAN_PAGES ${out})
endforeach()
add_custom_target(tavro_man ALL DEPENDS ${TAVRO_MAN_PAGES})
install(FILES ${TAVRO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file and the changelog in share/doc/tavro, where a Debian
# system looks for them (from cmake/debian/; the changelog in Debian's
# format, with the project's version and the package's maintainer, who is
# also the Maintainer of the package cmake/Package.cmake makes).
set(TAVRO_PACKAGE_MAINTAINER "The Tavro authors <tavro@example.org>" CACHE STRING
    "Name and mail address of the package's maintainer")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(tavro_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavro)
