# What `cmake --install` puts where, in the GNU install directories: the programs, the desktop
# entry with its icons, the file types, the examples and the documentation.
include(GNUInstallDirs)
# The documentation goes to share/doc/kavsoft (the Debian package's name), not share/doc/KAVsoft,
# unless the caller chose a directory. (Qt's package has already included GNUInstallDirs.)
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kavsoft")
endif()

set(KAV_DATA_DIR "${CMAKE_SOURCE_DIR}/data")

install(TARGETS kavsoft-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kavsoft)
  install(TARGETS kavsoft RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The menu entries and their icon make sense only together with the windows: KAVsoft, and
  # KAVset, the settings editor, which opens the configuration file type.
  install(FILES "${KAV_DATA_DIR}/kavsoft.desktop" "${KAV_DATA_DIR}/kavset.desktop"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES "${KAV_DATA_DIR}/icons/kavsoft.svg"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY "${KAV_DATA_DIR}/icons/hicolor"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons
          FILES_MATCHING PATTERN "*.png")
endif()
# kavsoft-cli's bash completion, loaded by bash-completion when the command is first completed.
install(FILES "${KAV_DATA_DIR}/kavsoft-cli.bash"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME kavsoft-cli)
# The file types name the analyser's files for every program, kavsoft-cli's users included.
install(FILES "${KAV_DATA_DIR}/kavsoft-mime.xml"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME kavsoft.xml)

install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The manual and the screenshots it shows; globbed so that adding the manual reconfigures.
file(GLOB KAV_MANUAL CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/docs/manual.md")
if(KAV_MANUAL)
  install(FILES ${KAV_MANUAL} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY "${CMAKE_SOURCE_DIR}/docs/screenshots" DESTINATION ${CMAKE_INSTALL_DOCDIR}
          OPTIONAL FILES_MATCHING PATTERN "*.png")
endif()
# The demo data, without the generator that writes it.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/examples/" DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "generator" EXCLUDE
        PATTERN "CMakeLists.txt" EXCLUDE)

# Manual pages, and the licence where Debian looks for it.
install(FILES "${CMAKE_SOURCE_DIR}/docs/man/kavsoft-cli.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET kavsoft)
  install(FILES "${CMAKE_SOURCE_DIR}/docs/man/kavsoft.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES "${KAV_DATA_DIR}/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
