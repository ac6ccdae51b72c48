# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian
# package, before it is packed.
#
# The Depends of the libraries that the package's programs link come from
# dpkg-shlibdeps, run here rather than by CPack's own step
# (CPACK_DEBIAN_PACKAGE_SHLIBDEPS): that step also adds postinst and postrm
# scripts that run ldconfig whenever a shared object lies below /usr/lib, and
# the WebRTC plug-in in /usr/lib/ospray is no library of the loader's path.
#
# The .comment section, which only names the compiler, leaves the stripped
# programs, as dh_strip does.
#
# The deployment file is site configuration, which Debian keeps under /etc:
# the package holds its folder there and, beside the viewer where the viewer
# reads the file, an absolute link to it (the two are in different top-level
# folders). The administrator makes the file; until then the link leads
# nowhere and the viewer takes the file as missing.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(stage "${CPACK_TEMPORARY_DIRECTORY}")

# Named so in packaging/postrm and the manual page too.
set(config_dir /etc/ospray)
set(app_dir "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_OSPRAY_APP_DIR}")
if(NOT IS_DIRECTORY "${app_dir}")
  message(FATAL_ERROR "OsprayDebStaging: the viewer's folder ${app_dir} is not staged")
endif()
file(MAKE_DIRECTORY "${stage}${config_dir}")
# Whatever the umask, as Debian's folders are.
file(CHMOD "${stage}/etc" "${stage}${config_dir}"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CREATE_LINK "${config_dir}/deployment.ini" "${app_dir}/deployment.ini" SYMBOLIC)

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT staged)
set(programs)
foreach(file IN LISTS staged)
  if(NOT IS_SYMLINK "${stage}/${file}")
    file(READ "${stage}/${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND programs "${file}")
    endif()
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "OsprayDebStaging: no program in ${stage}")
endif()

if(CPACK_STRIP_FILES AND CPACK_OSPRAY_OBJCOPY)
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_OSPRAY_OBJCOPY}" --remove-section=.comment "${stage}/${program}"
      RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "OsprayDebStaging: objcopy ${program}: ${error}")
    endif()
  endforeach()
endif()

find_program(OSPRAY_SHLIBDEPS dpkg-shlibdeps)
if(NOT OSPRAY_SHLIBDEPS)
  message(FATAL_ERROR "OsprayDebStaging: dpkg-shlibdeps not found (Debian's dpkg-dev has it)")
endif()
# dpkg-shlibdeps wants a debian/control in its working folder, and DEBIAN/
# marks the package's root when it resolves $ORIGIN.
file(MAKE_DIRECTORY "${stage}/DEBIAN")
file(WRITE "${stage}/debian/control" "")
execute_process(COMMAND "${OSPRAY_SHLIBDEPS}" -O ${programs}
  WORKING_DIRECTORY "${stage}"
  OUTPUT_VARIABLE substvars OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result ERROR_VARIABLE error)
file(REMOVE_RECURSE "${stage}/debian" "${stage}/DEBIAN")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "OsprayDebStaging: dpkg-shlibdeps ${programs}: ${error}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" matched "${substvars}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "OsprayDebStaging: dpkg-shlibdeps named no dependency: ${substvars}")
endif()
# Read by the DEB generator after this script.
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
