# SPDX-License-Identifier: MIT
# The version a build says it is, in the .deb, the zip's name, the .exe's
# version resource and the manual pages, and the date every packed file
# carries. Included right after project(), whose VERSION cmake/release.cmake
# took from cmake/release.txt.
#
# - The tree says whether it is a release, not a tag: a commit whose
#   cmake/release.txt says "state released" is that release, such as 1.1.0,
#   from a clone with or without tags and from `git archive` alike, and its
#   files carry the release's date, so that a release is the same bytes
#   whoever builds it.
# - Any other commit is no release: <PROJECT_VERSION>+<date>.<commit>, such as
#   1.1.0+20261216.abc1234, from the commit's own date (UTC) and hash, which
#   sorts after the release and before the next one, for dpkg as for people,
#   and leaves room for the manual pages' footer.
# - Without git, a tree that `git archive` made knows its commit from
#   cmake/archive_commit.txt, which git fills in as it packs (export-subst in
#   .gitattributes). A tree that knows no commit is <PROJECT_VERSION>+unknown.
# - Where git knows the commit before this one and it said "released" for the
#   same version already, the release mark was left behind by the commit
#   after the release: this build says it is no release, and warns.
#
# Sets KAVRO2CSV_VERSION, KAVRO2CSV_IS_RELEASE, KAVRO2CSV_COMMITS_AFTER_RELEASE
# (for the .exe's fourth version number; 0 for a release and where it is not
# known) and KAVRO2CSV_SOURCE_DATE_EPOCH (SOURCE_DATE_EPOCH, if set, wins).

# release_mark_says(TEXT RESULT): RESULT is TRUE when TEXT, a release.txt as
# some commit had it, says this version is released.
function(release_mark_says text result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT "\n${text}" MATCHES "\nstate released(\n|$)")
    return()
  endif()
  if("\n${text}" MATCHES "\nversion ([^\n]*)" AND
     CMAKE_MATCH_1 STREQUAL KAVRO2CSV_RELEASE_VERSION)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(commit_time "")
set(commit_hash "")
set(KAVRO2CSV_COMMITS_AFTER_RELEASE 0)
set(marked_release FALSE)
if(KAVRO2CSV_RELEASE_STATE STREQUAL "released")
  set(marked_release TRUE)
endif()

# Git only for this very checkout: a tarball unpacked inside another
# repository must not take that repository's commit for its own.
execute_process(COMMAND git rev-parse --show-toplevel
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE git_status)
if(git_status EQUAL 0)
  file(REAL_PATH "${git_top}" git_top)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_top)
endif()
if(git_status EQUAL 0 AND git_top STREQUAL source_top)
  execute_process(COMMAND git log -1 --format=%ct%n%H
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" commit "${commit}")
  # The release mark, as the commit before this one had it (none in a
  # shallow clone, or before the first commit: then the tree alone tells).
  execute_process(COMMAND git show HEAD~1:cmake/release.txt
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE parent_release ERROR_QUIET RESULT_VARIABLE parent_status)
  release_mark_says("${parent_release}" parent_released)
  if(marked_release AND parent_status EQUAL 0 AND parent_released)
    message(WARNING "cmake/release.txt says ${PROJECT_VERSION} is released, and so did the "
                    "commit before this one: this commit is no release. The commit after a "
                    "release sets \"state unreleased\" again (HACKING.md).")
    set(marked_release FALSE)
  endif()
  # The commits since the release, for the .exe: from the newest commit that
  # set the mark for this version, of the few that changed its state line.
  execute_process(COMMAND git log --first-parent --format=%H -n 4 "-G^state "
                          -- cmake/release.txt
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" changes "${changes}")
  foreach(change IN LISTS changes)
    execute_process(COMMAND git show ${change}:cmake/release.txt
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE then ERROR_QUIET)
    release_mark_says("${then}" released_then)
    if(released_then)
      execute_process(COMMAND git rev-list --count --first-parent ${change}..HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE after OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(after MATCHES "^[0-9]+$")
        set(KAVRO2CSV_COMMITS_AFTER_RELEASE ${after})
      endif()
      break()
    endif()
  endforeach()
  # A commit or a checkout configures the build again, so that its version
  # follows.
  execute_process(COMMAND git rev-parse --git-path logs/HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE git_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  cmake_path(ABSOLUTE_PATH git_path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
  if(EXISTS "${git_path}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_path})
  endif()
else()
  # The commit's time and hash, one a line; the file's comment and any line
  # that git left empty are not read.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/archive_commit.txt commit REGEX "^[^#]")
endif()
list(LENGTH commit fields)
if(fields GREATER_EQUAL 2)
  list(GET commit 0 commit_time)
  list(GET commit 1 commit_hash)
endif()
if(NOT commit_time MATCHES "^[0-9]+$" OR NOT commit_hash MATCHES "^[0-9a-f]+$" OR
   commit_hash MATCHES "^.?.?.?.?.?.?$")
  set(commit_time "")  # git archive did not fill cmake/archive_commit.txt in
  set(commit_hash "")
endif()

if(marked_release)
  set(KAVRO2CSV_IS_RELEASE TRUE)
  set(KAVRO2CSV_VERSION ${PROJECT_VERSION})
  set(KAVRO2CSV_COMMITS_AFTER_RELEASE 0)
elseif(commit_time)
  set(KAVRO2CSV_IS_RELEASE FALSE)
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})  # string(TIMESTAMP) reads it
  string(TIMESTAMP when "%Y%m%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  if(NOT saved_epoch)
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  string(SUBSTRING ${commit_hash} 0 7 short_hash)
  set(KAVRO2CSV_VERSION "${PROJECT_VERSION}+${when}.${short_hash}")
  if(KAVRO2CSV_COMMITS_AFTER_RELEASE GREATER 65535)
    set(KAVRO2CSV_COMMITS_AFTER_RELEASE 65535)
  endif()
else()
  set(KAVRO2CSV_IS_RELEASE FALSE)
  set(KAVRO2CSV_VERSION "${PROJECT_VERSION}+unknown")
endif()

# The date every packed file carries: a release's own date, else the
# commit's, else (no commit known) the newest release's.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(KAVRO2CSV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(commit_time AND NOT KAVRO2CSV_IS_RELEASE)
  set(KAVRO2CSV_SOURCE_DATE_EPOCH ${commit_time})
else()
  set(KAVRO2CSV_SOURCE_DATE_EPOCH ${KAVRO2CSV_RELEASE_EPOCH})
endif()
message(STATUS "kavro2csv ${KAVRO2CSV_VERSION}")
