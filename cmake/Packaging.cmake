# `cpack -G DEB` in a build folder makes a Debian package of what
# `cmake --install` puts in place. Its dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME sarnivo)
set(CPACK_PACKAGE_VENDOR "The Sarnivo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Keyword search over cloud disks, download sites and magnet links")
set(CPACK_PACKAGE_DESCRIPTION
  "A small desktop search tool with a Chinese user interface: type a keyword, pick one of
twenty sources and open a result's link with the desktop's default handler. The package
also holds sarnivo-cli, which lists the sources, composes request addresses and runs a
search or a parse from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Sarnivo developers <sarnivo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links open through xdg-open; the window's captions need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
