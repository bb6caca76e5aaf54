# The Debian package (scripts/package): everything the install rules put in place,
# with the dependencies that dpkg-shlibdeps finds in the programs' shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME srdo)
set(CPACK_PACKAGE_VENDOR "srdo developers")
set(CPACK_PACKAGE_CONTACT "srdo developers <srdo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility for serial data radios (radio modems)")
set(CPACK_PACKAGE_DESCRIPTION
    "srdo finds a serial data radio on a serial port, reads and writes its parameters \
(channel, ID, air rate, serial settings), uses the link as a data terminal in text or \
hexadecimal, and runs a link error-rate test between two stations. srdo-cli does the \
same on the console for scripts; radio-sim simulates a radio on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SRDO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so not found by dpkg-shlibdeps: the X11 platform plugin, the
# SVG icon and image plugins (libqt6svg6; the link drops the unused library), and the
# fonts for the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6 (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")

# The licence in Debian's form and the changelog, where Debian expects them.
set(srdo_doc_out ${CMAKE_BINARY_DIR}/packaging/doc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/copyright.in ${srdo_doc_out}/copyright @ONLY)
add_custom_command(
  OUTPUT ${srdo_doc_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
          ${srdo_doc_out}/changelog
  COMMAND ${SRDO_GZIP} -9nf ${srdo_doc_out}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Changelog of the package"
  VERBATIM)
add_custom_target(srdo_changelog ALL DEPENDS ${srdo_doc_out}/changelog.gz)
install(FILES ${srdo_doc_out}/copyright ${srdo_doc_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/srdo)
include(CPack)
