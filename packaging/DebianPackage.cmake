# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in a build folder; scripts/package makes
# one with Debian's build and hardening flags and without tests and benchmarks.

# Files every Debian package carries under /usr/share/doc/grix: the copyright
# file, and the changelog compressed as dpkg expects it (a native package, so
# plain changelog.gz).
configure_file(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(grix_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME grix)

set(CPACK_PACKAGE_NAME grix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "GRIX developers <grix@example.org>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the pictures of character-screen operator panels")
# One line each as it stands in the control file (CPack indents them).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Designs the pictures of small monochrome character-screen operator\n"
  "panels, binds them to PLC addresses, compiles them into the panel's\n"
  "download image and sends it over a serial line.\n"
  "\n"
  "The package also holds grix-cli, the same core for scripts, and\n"
  "grix-panelsim, a virtual panel on a pseudo-terminal.")
if(GRIX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${GRIX_HOMEPAGE})
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The panel texts are drawn and rasterised with these faces (shlibdeps cannot
# see them), and 帮助 opens the manual through xdg-open. Qt's xcb and
# offscreen platform plugins come with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-arphic-gbsn00lp, fonts-wqy-zenhei, fonts-arphic-gkai00mp, xfonts-wqy, xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
