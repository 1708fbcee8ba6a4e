# cmake --install: the programs in bin/, the data in share/tavro, the desktop
# entry and icons in the freedesktop places. The real `tavro` program lives in
# libexec/tavro; bin/tavro is a launcher that starts it in the data folder.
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

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tavro.png)
endforeach()
