# A Debian package built by CPack from the install rules: `cpack -G DEB` in a
# built build folder (with Ninja, cpack packs what is built and builds nothing;
# tests/package/package_test.sh checks the result).
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "The Tessaly developers <tessaly@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turn a file-hosting download page into direct download addresses")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessaly)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries the programs link come from dpkg-shlibdeps. libcurl and libgd
# are opened on first use rather than linked, so the tool would otherwise
# meet them missing only at the first click: they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.88), libgd3 (>= 2.3), xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
# The window hands resolved files to an aria2 daemon when one runs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "aria2")
include(CPack)
