# The Debian package: `cpack -G DEB` in the build directory after a build.
# The libraries of this project are linked statically, so the package holds two executables whose
# run-time dependencies (Qt, the C++ library) dpkg-shlibdeps finds by itself.
set(CPACK_PACKAGE_NAME "kavsoft")
set(CPACK_PACKAGE_VENDOR "KAVsoft developers")
set(CPACK_PACKAGE_CONTACT "KAVsoft developers <kavsoft@example.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluation of a low-frequency field analyser's recordings")
# Debian shows the long description as it is: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
KAVsoft opens the logs of a hand-held low-frequency field analyser and shows
every channel as a zoomable time graph over coloured evaluation bands, with
statistics, histograms, edge detection and comments. It draws 4-, 6- and
9-point measurements and writes the analyser's configuration file.
kavsoft-cli does the same work headless, for scripts, and the Python module
kavsoft reads the logs into NumPy arrays and pandas tables.]=])
set(CPACK_PACKAGE_INSTALL_DIRECTORY "kavsoft")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET kavsoft)
  # Qt's window-system plugins are only recommended by libqt6gui6; without them no window opens.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# sox plays the spoken notes; shared-mime-info and the icon theme bring the file types and the
# menu icon to life through their triggers; Qt's translations put its dialogs in the chosen language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sox, shared-mime-info, hicolor-icon-theme, qt6-translations-l10n")
if(TARGET kavsoft)
  # A Wayland desktop without X: Qt's own Wayland platform plugin (else only XWayland would do).
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", qt6-wayland")
endif()
if(TARGET kavsoft_python)
  # The Python module imports NumPy for its arrays and pandas for its tables.
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", python3-numpy, python3-pandas")
endif()

include(CPack)
