# cmake --install: the programs in bin/, the data in share/tavro, the desktop
# entry and icons in the freedesktop places. The real `tavro` program lives in
# libexec/tavro; bin/tavro is a launcher that starts it in the data folder.
set(TAVRO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tavro)
set(TAVRO_INSTALL_PROGDIR ${CMAKE_INSTALL_LIBEXECDIR}/tavro)

file(RELATIVE_PATH TAVRO_REL_DATA /${CMAKE_INSTALL_BINDIR} /${TAVRO_INSTALL_DATADIR})
file(RELATIVE_PATH TAVRO_REL_PROGRAM /${CMAKE_INSTALL_BINDIR} /${TAVRO_INSTALL_PROGDIR}/tavro)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tavro-launcher.sh.in ${CMAKE_BINARY_DIR}/launcher/tavro @ONLY)

install(TARGETS tavro RUNTIME DESTINATION ${TAVRO_INSTALL_PROGDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/tavro DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tavro-scan)
  install(TARGETS tavro-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Everything staged for the build's own runs: tables, chord library, pictures, help.
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/tavro/ DESTINATION ${TAVRO_INSTALL_DATADIR})

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tavro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tavro.png)
endforeach()
