# SPDX-License-Identifier: MIT
# Reads cmake/release.txt, the newest release and whether this commit is it,
# before project() takes the version from it. Sets KAVRO2CSV_RELEASE_VERSION,
# KAVRO2CSV_RELEASE_DATE (YYYY-MM-DD), KAVRO2CSV_RELEASE_EPOCH (its midnight,
# UTC, in seconds) and KAVRO2CSV_RELEASE_STATE (released or unreleased). A
# file that says anything else stops the configure step: no build guesses
# whether it is a release.

set(release_file ${CMAKE_CURRENT_LIST_DIR}/release.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_file})
file(STRINGS ${release_file} release_lines REGEX "^[^#]")
set(release_keys version date state)
foreach(line IN LISTS release_lines)
  if(NOT line MATCHES "^(version|date|state) ([^ ]+)$")
    message(FATAL_ERROR "${release_file}: not a \"key value\" line: ${line}")
  endif()
  if(NOT CMAKE_MATCH_1 IN_LIST release_keys)
    message(FATAL_ERROR "${release_file}: ${CMAKE_MATCH_1} given twice")
  endif()
  list(REMOVE_ITEM release_keys ${CMAKE_MATCH_1})
  string(TOUPPER ${CMAKE_MATCH_1} key)
  set(KAVRO2CSV_RELEASE_${key} ${CMAKE_MATCH_2})
endforeach()
if(release_keys)
  message(FATAL_ERROR "${release_file}: no ${release_keys} line")
endif()
if(NOT KAVRO2CSV_RELEASE_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "${release_file}: version ${KAVRO2CSV_RELEASE_VERSION} is not X.Y.Z")
endif()
if(NOT KAVRO2CSV_RELEASE_STATE MATCHES "^(released|unreleased)$")
  message(FATAL_ERROR "${release_file}: state ${KAVRO2CSV_RELEASE_STATE} is neither "
                      "released nor unreleased")
endif()
if(NOT KAVRO2CSV_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" OR
   CMAKE_MATCH_2 LESS 1 OR CMAKE_MATCH_2 GREATER 12 OR CMAKE_MATCH_3 LESS 1 OR
   CMAKE_MATCH_3 GREATER 31)
  message(FATAL_ERROR "${release_file}: date ${KAVRO2CSV_RELEASE_DATE} is not YYYY-MM-DD")
endif()
# The date's days since 1970-01-01 (the proleptic Gregorian calendar, years
# counted from March so that the leap day comes last).
math(EXPR year "${CMAKE_MATCH_1}")  # math(), not the text: no leading zero read as octal
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR KAVRO2CSV_RELEASE_EPOCH "${days} * 86400")
