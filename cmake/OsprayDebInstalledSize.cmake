# Run by cpack (CPACK_POST_BUILD_SCRIPTS) on the Debian package it has made.
#
# CPack's Installed-Size is the sum of the bytes that each path leads to: the
# link usr/bin/ospray counts as a second copy of the viewer and a folder as
# the size of its directory block. dpkg-gencontrol, which gives Debian's own
# packages the field, counts each file and symbolic link by its own size (a
# link by the length of its target) rounded up to whole KiB, and 1 KiB for
# every other entry, folders and the root included. The package is unpacked,
# its control file given that count, and packed again by dpkg-deb.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(OSPRAY_DPKG_DEB dpkg-deb)
if(NOT OSPRAY_DPKG_DEB)
  message(FATAL_ERROR "OsprayDebInstalledSize: dpkg-deb not found (Debian's dpkg has it)")
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/installed-size")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${OSPRAY_DPKG_DEB}" --raw-extract "${package}" "${tree}"
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "OsprayDebInstalledSize: dpkg-deb --raw-extract ${package}: ${error}")
  endif()

  # The root folder counts, the control files do not. The package holds no
  # hard link.
  set(kib 1)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries)
    file(RELATIVE_PATH relative "${tree}" "${entry}")
    if(relative MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK "${entry}")
      file(READ_SYMLINK "${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${entry}")
      math(EXPR kib "${kib} + 1")
      continue()
    else()
      file(SIZE "${entry}" bytes)
    endif()
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Installed-Size: [0-9]+\n")
    message(FATAL_ERROR "OsprayDebInstalledSize: no Installed-Size in the control file of ${package}")
  endif()
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  execute_process(COMMAND "${OSPRAY_DPKG_DEB}" --root-owner-group --build "${tree}" "${package}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "OsprayDebInstalledSize: dpkg-deb --build ${package}: ${error}")
  endif()
  file(REMOVE_RECURSE "${tree}")
  message(STATUS "Installed-Size: ${kib}")
endforeach()
