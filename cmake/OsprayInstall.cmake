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
#                            lib/ospray, or where OSPRAY_DEPLOYMENT points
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ospray)
set(CPACK_PACKAGE_VENDOR TALVEX)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Remote-desktop viewer of the Talvex Farolink service")
set(CPACK_PACKAGE_DESCRIPTION
  "Started by the local controller for a session, the viewer signs in over XMPP, opens a WebRTC data channel to the managed computer's agent and shows its desktop, with keyboard, pointer and clipboard input, screen recording and telemetry.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TALVEX <packages@talvex.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Debian ships stripped binaries; the debugging information stays in the build.
set(CPACK_STRIP_FILES ON)
# The Debian packages of the libraries that the viewer and its plug-in link,
# found by dpkg-shlibdeps, and of FFmpeg's, which the screen recorder loads
# when it first records (named after their major versions, as Debian names them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ospray_media_packages)
foreach(module libavformat libavcodec libavutil libswscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${module}_VERSION}")
  list(APPEND ospray_media_packages "${module}${major}")
endforeach()
list(JOIN ospray_media_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
