# Install layout and the Debian package (`cmake --install`, `cpack -G DEB`).
#
#   <prefix>/lib/ospray/     the viewer with what it loads from its own folder:
#                            the WebRTC plug-in and the taskbar animations
#   <prefix>/bin/ospray      a relative symbolic link to the viewer; the viewer
#                            resolves it, so its folder stays lib/ospray
#   <prefix>/share/applications/ospray.desktop
#                            the desktop file that the launcher entry names
#   <prefix>/share/doc/ospray/copyright
#                            copyright and licences, as Debian's policy asks of
#                            every package
#   <prefix>/share/doc/ospray/deployment.ini.template
#                            the deployment values to fill in; the filled-in
#                            deployment.ini belongs beside the viewer, in
#                            lib/ospray (the Debian package leads that place
#                            to /etc/ospray, below), or where OSPRAY_DEPLOYMENT
#                            points
#   <prefix>/share/doc/ospray/changelog.gz
#                            the package's changelog, in Debian's format for a
#                            native package
#   <prefix>/share/man/man1/ospray.1.gz
#                            the manual page
#   <prefix>/share/lintian/overrides/ospray
#                            what lintian reports of the package in error
#
# The Debian package adds (cmake/OsprayDebStaging.cmake) what a site's own
# configuration needs on Debian, where it lives under /etc:
#
#   /etc/ospray/             the folder for the deployment file, which the
#                            administrator makes from the template (the
#                            package ships none: it holds the site's secrets)
#   /usr/lib/ospray/deployment.ini
#                            a link to /etc/ospray/deployment.ini, the place
#                            beside the viewer where it reads the file; while
#                            the file is not there the link leads nowhere and
#                            the viewer takes the file as missing
#
# and a postrm script (packaging/postrm) that deletes the deployment file when
# the package is purged.
set(OSPRAY_INSTALL_APP_DIR lib/ospray)
# Installing and packaging take the build as it stands (build it first), as
# `cmake --install` does: otherwise `make install` and cpack would walk every
# target of the tree, tests and benchmarks included, before they start.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS ospray RUNTIME DESTINATION ${OSPRAY_INSTALL_APP_DIR})
install(TARGETS webrtc-plugin LIBRARY DESTINATION ${OSPRAY_INSTALL_APP_DIR})
file(GLOB ospray_animations ${PROJECT_SOURCE_DIR}/src/ui/taskbar/animations/*.gif)
install(FILES ${ospray_animations} DESTINATION ${OSPRAY_INSTALL_APP_DIR})

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-links)
file(CREATE_LINK ../${OSPRAY_INSTALL_APP_DIR}/ospray ${PROJECT_BINARY_DIR}/install-links/ospray SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/install-links/ospray DESTINATION bin)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/ospray.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/deployment.ini.template
  DESTINATION share/doc/ospray)

# The manual page and the changelog go compressed as Debian ships them: at the
# highest level, without name or time stamp, so that each build gives the same
# bytes. Made by the build (the install builds nothing).
find_program(OSPRAY_GZIP gzip REQUIRED)
set(ospray_compressed_docs)
foreach(doc ospray.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/${doc} ${PROJECT_BINARY_DIR}/packaging/${doc}
    COMMAND ${OSPRAY_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/${doc}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${doc}
    COMMENT "Compressing packaging/${doc}"
    VERBATIM)
  list(APPEND ospray_compressed_docs ${PROJECT_BINARY_DIR}/packaging/${doc}.gz)
endforeach()
add_custom_target(ospray_docs ALL DEPENDS ${ospray_compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/packaging/ospray.1.gz DESTINATION share/man/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/ospray)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ospray.lintian-overrides DESTINATION share/lintian/overrides RENAME ospray)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ospray)
set(CPACK_PACKAGE_VENDOR TALVEX)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Remote-desktop viewer of the Talvex Farolink service")
# Lines of the extended description stay within 80 columns: the DEB
# generator takes them as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Started by the local controller for a session, the viewer signs in over"
  "XMPP, opens a WebRTC data channel to the managed computer's agent and shows"
  "its desktop, with keyboard, pointer and clipboard input, screen recording"
  "and telemetry. It is not meant to be started by hand; see ospray(1).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TALVEX <packages@talvex.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Debian ships stripped binaries; the debugging information stays in the build.
set(CPACK_STRIP_FILES ON)
# The Debian packages of the libraries that the viewer and its plug-in link,
# found by dpkg-shlibdeps on the staged tree (cmake/OsprayDebStaging.cmake says
# why not by CPack's own step), and of FFmpeg's, which the screen recorder
# loads when it first records (named after their major versions, as Debian
# names them).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/OsprayDebStaging.cmake)
set(CPACK_OSPRAY_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_OSPRAY_APP_DIR ${OSPRAY_INSTALL_APP_DIR})
# Installed-Size as dpkg counts it (cmake/OsprayDebInstalledSize.cmake says
# what CPack counts instead).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/OsprayDebInstalledSize.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(ospray_media_packages)
foreach(module libavformat libavcodec libavutil libswscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${module}_VERSION}")
  list(APPEND ospray_media_packages "${module}${major}")
endforeach()
list(JOIN ospray_media_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
