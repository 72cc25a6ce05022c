# SPDX-License-Identifier: MIT
# Writes CHANGELOG.md (Keep a Changelog) as a Debian changelog, the form a
# native package carries:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DPACKAGE=kavro2csv "-DMAINTAINER=..."
#         -DVERSION=1.1.0 -DIS_RELEASE=TRUE -DSNAPSHOT_EPOCH=... -DRELEASE_DATE=2026-12-15 -P this
# Each release becomes one entry; its "### Added"/"### Fixed" headings become
# lines of their own, and every item a "*" line, wrapped as it stands. A build
# that is no release (IS_RELEASE false) gets an UNRELEASED entry of its own
# VERSION on top, dated SNAPSHOT_EPOCH, with the Unreleased section's items.
# The newest release must be the one VERSION is, or follows, of RELEASE_DATE
# (cmake/release.txt's).
file(STRINGS ${IN} lines ENCODING UTF-8)
set(out "")
set(version "")
set(newest_release "")
set(items 0)
macro(close_entry)
  if(version)
    if(items EQUAL 0)
      string(APPEND out "  * No changes listed since ${newest_release}.\n")
    endif()
    execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE when
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${MAINTAINER}  ${when}\n")
  endif()
endmacro()
# A line of an item; lintian wants at most 80 columns, in every entry.
function(item_line text)
  string(LENGTH "${text}" columns)
  if(columns GREATER 80)
    message(FATAL_ERROR "${IN}: a line of ${version} is too long for a Debian changelog "
                        "(at most 78 columns in ${IN}): ${text}")
  endif()
  set(out "${out}${text}\n" PARENT_SCOPE)
endfunction()
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[Unreleased\\]" AND NOT IS_RELEASE)
    set(version ${VERSION})
    set(date "@${SNAPSHOT_EPOCH}")
    set(items 0)
    string(APPEND out "${PACKAGE} (${version}) UNRELEASED; urgency=medium\n")
  elseif(line MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)")
    if(NOT newest_release)
      set(newest_release ${CMAKE_MATCH_1})
      set(newest_date ${CMAKE_MATCH_2})
    endif()
    close_entry()
    if(version)
      string(APPEND out "\n")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    set(items 1)  # a release lists what it brings
    string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n")
  elseif(NOT version)
    # The heading and introduction; the Unreleased section of a release.
  elseif(line MATCHES "^### (.*)")
    string(APPEND out "\n  [ ${CMAKE_MATCH_1} ]\n")
  elseif(line MATCHES "^- (.*)")
    item_line("  * ${CMAKE_MATCH_1}")
    math(EXPR items "${items} + 1")
  elseif(line MATCHES "^  +(.*)")
    item_line("    ${CMAKE_MATCH_1}")
  endif()
endforeach()
close_entry()
string(REGEX REPLACE "[+].*" "" release_of_version "${VERSION}")
if(NOT newest_release STREQUAL release_of_version)
  message(FATAL_ERROR "${IN}: the newest release is ${newest_release}, but this is ${VERSION}: "
                      "give ${release_of_version} its section, with its date")
endif()
if(NOT newest_date STREQUAL RELEASE_DATE)
  message(FATAL_ERROR "${IN}: ${newest_release} is dated ${newest_date}, but cmake/release.txt "
                      "says ${RELEASE_DATE}")
endif()
file(WRITE ${OUT} "${out}")
