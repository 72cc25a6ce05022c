# SPDX-License-Identifier: MIT
# The version a build says it is, in the .deb, the zip's name, the .exe's
# version resource and the manual pages, and the date every packed file
# carries. Included right after project(), whose VERSION is the newest
# release.
#
# - A release is the commit that the tag v<PROJECT_VERSION> points at: its
#   version is PROJECT_VERSION, such as 1.1.0.
# - Any other commit is no release: <PROJECT_VERSION>+<date>.<commit>, such as
#   1.1.0+20261216.abc1234, from the commit's own date (UTC) and hash, which
#   sorts after the release and before the next one, for dpkg as for people,
#   and leaves room for the manual pages' footer.
# - Without git, a tree that `git archive` made (a release's source tarball)
#   knows its commit from cmake/archive_commit.txt, which git fills in as it
#   packs (export-subst in .gitattributes). A tree that knows no commit at all
#   is no release either: <PROJECT_VERSION>+unknown.
#
# Sets KAVRO2CSV_VERSION, KAVRO2CSV_IS_RELEASE, KAVRO2CSV_COMMITS_AFTER_RELEASE
# (for the .exe's fourth version number; 0 for a release and where it is not
# known) and KAVRO2CSV_SOURCE_DATE_EPOCH (SOURCE_DATE_EPOCH, if set, wins).

set(release_tag "v${PROJECT_VERSION}")
set(commit_time "")
set(commit_hash "")
set(commit_refs "")
set(KAVRO2CSV_COMMITS_AFTER_RELEASE 0)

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
  execute_process(COMMAND git tag --points-at HEAD --list ${release_tag}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git rev-list --count ${release_tag}..HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE after OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE after_status)
  if(after_status EQUAL 0 AND after MATCHES "^[0-9]+$")
    set(KAVRO2CSV_COMMITS_AFTER_RELEASE ${after})
  endif()
  # Each ref name on the commit as git archive writes them: "tag: v1.1.0".
  if(tagged STREQUAL release_tag)
    set(tagged "tag: ${release_tag}")
  endif()
  string(REPLACE "\n" ";" commit "${commit};${tagged}")
  # A commit, a checkout or a new tag configures the build again, so that
  # its version follows.
  execute_process(COMMAND git rev-parse --git-path logs/HEAD --git-path packed-refs
                          --git-path refs/tags
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE git_paths OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" git_paths "${git_paths}")
  foreach(git_path IN LISTS git_paths)
    cmake_path(ABSOLUTE_PATH git_path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    if(EXISTS ${git_path})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_path})
    endif()
  endforeach()
else()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/archive_commit.txt commit REGEX "^[^#]")
endif()
list(LENGTH commit fields)
if(fields GREATER_EQUAL 2)
  list(GET commit 0 commit_time)
  list(GET commit 1 commit_hash)
  list(SUBLIST commit 2 -1 commit_refs)
  string(REPLACE ", " ";" commit_refs "${commit_refs}")
endif()
if(NOT commit_time MATCHES "^[0-9]+$" OR NOT commit_hash MATCHES "^[0-9a-f]+$" OR
   commit_hash MATCHES "^.?.?.?.?.?.?$")
  set(commit_time "")  # git archive did not fill cmake/archive_commit.txt in
  set(commit_hash "")
endif()

if(commit_time AND "tag: ${release_tag}" IN_LIST commit_refs)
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

# The date every packed file carries: the commit's, or without one the date
# of the newest release.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(KAVRO2CSV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(commit_time)
  set(KAVRO2CSV_SOURCE_DATE_EPOCH ${commit_time})
else()
  set(KAVRO2CSV_SOURCE_DATE_EPOCH 1797292800)  # 2026-12-15, the date of 1.1.0
endif()
message(STATUS "kavro2csv ${KAVRO2CSV_VERSION}")
