# Two Debian packages built by CPack from the install rules in one run:
# `cpack -G DEB` in a built build folder (with Ninja, cpack packs what is built
# and builds nothing; tests/package/package_test.sh checks the result).
#   tessaly               the window, tessaly-cli, tessaly-captcha-dialog, their
#                         manual pages and completions,
#                         the desktop entry, the icons and the metainfo
#                         (install component "main", the default of every rule);
#   tessaly-demo-service  the loopback stand-in for the service (component "demo"),
#                         which alone needs libcpp-httplib; tessaly only Suggests it.
include(GNUInstallDirs)

set(TESSALY_MAINTAINER "The Tessaly developers <tessaly@tessaly.github.io>"
    CACHE STRING "Maintainer of the Debian packages: a name and a mail address that reaches them")
set(TESSALY_HOMEPAGE "https://tessaly.github.io/" CACHE STRING "The project's home page")
# The Debian revision: the packages are not native (their changelog is
# changelog.Debian.gz), so the version is UPSTREAM-REVISION.
set(TESSALY_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the packages")

set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "${TESSALY_MAINTAINER}")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before each
# package's own description, whose first line is that package's synopsis.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessaly)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSALY_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSALY_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSALY_HOMEPAGE}")
# The libraries the programs link come from dpkg-shlibdeps, per package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_MAIN_PACKAGE_NAME tessaly)
set(CPACK_DEBIAN_MAIN_PACKAGE_SECTION net)
# Named here, beside what dpkg-shlibdeps finds (neither program links them):
# libcurl and libgd are opened on first use, so without them the tool would
# fail only at the first click; libsecret too, so without it the aria2 secret
# would live for one run only; xdg-utils opens the home page; every word of
# the window is Chinese, so without a CJK font it shows boxes only.
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS
    "libcurl4 (>= 7.88), libidn2-0, libgd3 (>= 2.3), libsecret-1-0, xdg-utils, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei | fonts-arphic-uming")
# Qt's own words (the address boxes' edit menu) in Chinese; without them the
# tool works fully, with those few entries in English. Qt's Wayland platform:
# without it, a session that asks Qt for Wayland (QT_QPA_PLATFORM=wayland)
# ends the window at start instead of running it natively.
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
# The window hands resolved files to an aria2 daemon when one runs; the demo
# service is for trying the tool without the real service.
set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS "aria2, tessaly-demo-service")
set(CPACK_COMPONENT_MAIN_DESCRIPTION
    "Turn a file-hosting download page into direct download addresses
Tessaly takes the address of a file's download page on a file-hosting
service, fetches the page, shows the file's description and the captcha, and
once the captcha is answered gives three direct download addresses: the plain
one and its Thunder and FlashGet forms. The window copies an address with a
double click and can hand the file to a running aria2 daemon.
.
The package also holds tessaly-cli, the same work on a terminal: it draws each
captcha in the terminal or hands it to a solver program, resolves many pages
at once, and prints the addresses, JSON, or curl, wget or aria2c commands.
tessaly-captcha-dialog is a solver for it that shows each captcha enlarged in a
small dialog on the desktop and takes the code typed there.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tessaly-demo-service)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION net)
set(CPACK_COMPONENT_DEMO_DESCRIPTION
    "Local stand-in for the file-hosting service, for trying Tessaly
tessaly-demo-service serves, on 127.0.0.1 only, download pages, captchas
tied to a session cookie and the confirmation form, as the file-hosting
service does, and small files to download. With it, Tessaly and tessaly-cli
can be tried and tested without reaching the real service.")

# Each package carries its Debian copyright file (DEP-5) and changelog, in
# /usr/share/doc/PACKAGE/. The changelog's version is the package's own.
set(TESSALY_DEBIAN_VERSION ${PROJECT_VERSION}-${TESSALY_DEBIAN_REVISION})
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(package_component IN ITEMS "tessaly;main" "tessaly-demo-service;demo")
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  set(TESSALY_DEBIAN_PACKAGE ${package})
  configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian @ONLY)
  # -n: no name or time stamp inside, so the same sources give the same package.
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k changelog.Debian
    DEPENDS ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian/${package}
    COMMENT "Compressing the Debian changelog of ${package}")
  add_custom_target(debian_changelog_${component} ALL
                    DEPENDS ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright
                ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
