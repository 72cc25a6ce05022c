# SPDX-License-Identifier: MIT
# Run by CPack on every package it makes (CPACK_PRE_BUILD_SCRIPTS and
# CPACK_POST_BUILD_SCRIPTS): the same file modes in it whatever the builder's
# umask. The umask masks the modes that CMake and CPack ask for as they
# create the staging folders and the .deb's members, so that without this a
# package built under umask 077 would hold directories only root can open,
# and other bytes than one built under 022.
#
# - Before packing (CPACK_PACKAGE_FILES not set yet): every staged directory
#   rwxr-xr-x, every file rw-r--r--, or rwxr-xr-x where it was installed
#   executable.
# - After packing: each member of a .deb (an ar archive) rw-r--r--, in the
#   mode field of its header, as under umask 022.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    message(FATAL_ERROR "no staged files at \"${CPACK_TEMPORARY_INSTALL_DIRECTORY}\"")
  endif()
  # X: search for directories, and execute for the files that some class may
  # execute already, which are the installed programs alone.
  execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                  COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

set(mode_field "${CPACK_TEMPORARY_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_field}" "100644  ")  # the field's 8 bytes
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  # Each member: a 60-byte header (name 16, time 12, owner 6, group 6, mode 8,
  # size 10, "`\n"), then its bytes, padded to an even length.
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 0 16 name)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$" OR NOT mode MATCHES "^[0-7]+ *$" OR name MATCHES "^#1/")
      message(FATAL_ERROR "${package}: an ar header not understood at byte ${offset}")
    endif()
    math(EXPR field "${offset} + 40")
    execute_process(COMMAND dd "if=${mode_field}" "of=${package}" bs=1 seek=${field}
                            conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
