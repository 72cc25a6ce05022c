# SPDX-License-Identifier: MIT
# Writes CHANGELOG.md (Keep a Changelog) as a Debian changelog, the form a
# native package carries:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DPACKAGE=kavro2csv "-DMAINTAINER=..." -P this
# Each release becomes one entry; its "### Added"/"### Fixed" headings become
# lines of their own, and every item a "*" line, wrapped as it stands.
file(STRINGS ${IN} lines ENCODING UTF-8)
set(out "")
set(version "")
macro(close_entry)
  if(version)
    execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE when
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${MAINTAINER}  ${when}\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)")
    close_entry()
    if(version)
      string(APPEND out "\n")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n")
  elseif(NOT version)
    # The heading and introduction before the first release.
  elseif(line MATCHES "^### (.*)")
    string(APPEND out "\n  [ ${CMAKE_MATCH_1} ]\n")
  elseif(line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
file(WRITE ${OUT} "${out}")
