# `cmake --build build --target package` makes korvalo_<version>_<arch>.deb of
# what `cmake --install` puts in place, under /usr as a package belongs.
set(KORVALO_PACKAGE_CONTACT "The Korvalo developers <korvalo@example.invalid>" CACHE STRING
    "Maintainer field of the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalo)
set(CPACK_PACKAGE_VENDOR "The Korvalo developers")
set(CPACK_PACKAGE_CONTACT ${KORVALO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small player for Flash Video (FLV) files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "small player for Flash Video (FLV) files
 Korvalo plays FLV files and addresses in one small window, with a folder
 pane, favourites, a history of addresses, full-screen playback and
 screenshots. Movies are played through libmpv.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps; the Arial look-alike is no
# linked library, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
