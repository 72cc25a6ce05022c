# SPDX-License-Identifier: MIT
# Installing and packaging: where each system expects the tool, its manual
# pages, licence, changelog and README; a Debian package that lintian
# passes, and a zip for Windows; both reproducible, with a .sha256 beside.

include(GNUInstallDirs)
set(KAVRO2CSV_MAINTAINER "kavro2csv developers <maintainers@kavro2csv.invalid>")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The date every packed file carries (KAVRO2CSV_SOURCE_DATE_EPOCH) and the
# version come from cmake/version.cmake.
configure_file(cmake/cpack_project_config.cmake.in cpack_project_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_project_config.cmake)

# kavro2csv_gzip(SOURCE DESTINATION NAME): installs SOURCE compressed as
# Debian wants it (gzip -9n: no name, no time stamp) as DESTINATION/NAME.gz.
# The work is done when installing, so that a build makes the tool alone.
function(kavro2csv_gzip source destination name)
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    message(STATUS \"Installing: \${dir}/${name}.gz\")
    file(MAKE_DIRECTORY \"\${dir}\")
    file(COPY_FILE \"${source}\" \"\${dir}/${name}\")
    execute_process(COMMAND ${KAVRO2CSV_GZIP} -9nf \"\${dir}/${name}\" COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD \"\${dir}/${name}.gz\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  ")
endfunction()

# kavro2csv_crlf(SOURCE NAME): installs SOURCE with CR LF line ends as NAME,
# beside the .exe, for Windows' own editors.
function(kavro2csv_crlf source name)
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/crlf/${name} "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/crlf/${name} DESTINATION .)
endfunction()

if(WIN32)
  install(TARGETS kavro2csv RUNTIME DESTINATION .)
  # The README for Windows users: its own text, with CR LF and a BOM.
  install(FILES doc/README-windows.txt DESTINATION . RENAME README.txt)
  kavro2csv_crlf(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  kavro2csv_crlf(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.txt)
else()
  find_program(KAVRO2CSV_GZIP gzip REQUIRED)
  install(TARGETS kavro2csv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual pages are dated as the newest release (cmake/release.txt).
  foreach(page IN ITEMS doc/kavro2csv.1 doc/ja/kavro2csv.1)
    file(STRINGS ${page} th REGEX "^\\.TH ")
    if(NOT th MATCHES "^\\.TH [^ ]+ 1 \"${KAVRO2CSV_RELEASE_DATE}\" ")
      message(FATAL_ERROR "${page}: its .TH line is not dated ${KAVRO2CSV_RELEASE_DATE}, "
                          "the release's in cmake/release.txt: ${th}")
    endif()
  endforeach()
  configure_file(doc/kavro2csv.1 man/kavro2csv.1 @ONLY)
  configure_file(doc/ja/kavro2csv.1 man/ja/kavro2csv.1 @ONLY)
  kavro2csv_gzip(${CMAKE_CURRENT_BINARY_DIR}/man/kavro2csv.1 ${CMAKE_INSTALL_MANDIR}/man1 kavro2csv.1)
  kavro2csv_gzip(${CMAKE_CURRENT_BINARY_DIR}/man/ja/kavro2csv.1 ${CMAKE_INSTALL_MANDIR}/ja/man1
                 kavro2csv.1)
  kavro2csv_gzip(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_INSTALL_DOCDIR} README.md)
  # CHANGELOG.md as the Debian changelog of a native package, and the
  # DEP-5 copyright: a distribution's tools write their own.
  if(KAVRO2CSV_DEBIAN_DOCS)
    set(debian_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
    install(CODE "
      set(IN \"${PROJECT_SOURCE_DIR}/CHANGELOG.md\")
      set(OUT \"${debian_changelog}\")
      set(PACKAGE kavro2csv)
      set(MAINTAINER \"${KAVRO2CSV_MAINTAINER}\")
      set(VERSION \"${KAVRO2CSV_VERSION}\")
      set(IS_RELEASE ${KAVRO2CSV_IS_RELEASE})
      set(SNAPSHOT_EPOCH ${KAVRO2CSV_SOURCE_DATE_EPOCH})
      set(RELEASE_DATE ${KAVRO2CSV_RELEASE_DATE})
      include(\"${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake\")
    ")
    kavro2csv_gzip(${debian_changelog} ${CMAKE_INSTALL_DOCDIR} changelog)
    install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  # The lintian override, for the static executable, speaks to lintian about
  # the .deb alone: a component that a plain `cmake --install` leaves out and
  # the package adds below.
  if(NOT KAVRO2CSV_DISTRIBUTION_BUILD)
    install(FILES doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME kavro2csv COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
endif()

set(CPACK_PACKAGE_NAME kavro2csv)
set(CPACK_PACKAGE_VERSION ${KAVRO2CSV_VERSION})
set(CPACK_PACKAGE_VENDOR "kavro2csv developers")
set(CPACK_PACKAGE_CONTACT "${KAVRO2CSV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a KAVRO address book into a CSV file")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"kavro2csv converts the address book of the KAVRO program, a text file in
which every three lines form one entry, into a CSV file with one line per
entry, through a short dialogue in Japanese. It copies every byte of the
entries unchanged, in memory that does not grow with the book.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(KAVRO2CSV_DISTRIBUTION_BUILD)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the C and C++ libraries it links
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")  # one static executable
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The same modes in the package whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
if(WIN32)
  # Stripped when linked, without a time stamp: a strip here would write one.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_GENERATOR ZIP)
  # The files at the zip's top: Explorer's "Extract All" makes a folder of
  # the zip's name already, which a folder inside would only repeat.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "kavro2csv-${KAVRO2CSV_VERSION}-win64")
else()
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR DEB)
  # One package of everything a plain install puts in, and the lintian
  # override besides.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
endif()
include(CPack)
