#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a build says it is, by cmake/release.txt alone: in a scratch clone of
# this checkout, a release commit and the commits around it are configured
# from git (with and without tags) and from `git archive`, and each must
# print the version it is. Run from the checkout's top:
#   bash tests/release_version_test.sh
set -euo pipefail
top=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
git clone -q --no-local "$top" "$repo"
cd "$repo"
git=(git -c user.name=release-test -c user.email=release-test@kavro2csv.invalid)
release=$(sed -n 's/^version //p' cmake/release.txt)
failures=0

version_of() {  # version_of SOURCE [BUILD]: what the configure step of SOURCE prints
  local out
  out=$(cmake -S "$1" -B "$work/build-${2:-$RANDOM$RANDOM}" -DKAVRO2CSV_TESTS=OFF 2>&1) ||
    { echo "$out" >&2; echo "configure failed"; return 0; }
  sed -n 's/^-- kavro2csv //p' <<<"$out"
}
archived() {  # archived COMMIT: a tree of COMMIT as git archive packs it
  local dir="$work/archive-$1"
  mkdir -p "$dir"
  git archive "$1" | tar -x -m -C "$dir"
  echo "$dir"
}
expect() {  # expect WHAT WANTED GOT
  if [ "$2" = "$3" ]; then
    echo "ok: $1: $3"
  else
    echo "FAILED: $1: wanted $2, got $3"
    failures=$((failures + 1))
  fi
}
snapshot() {  # snapshot COMMIT: the version of a build of COMMIT that is no release
  echo "$release+$(TZ=UTC git show -s --date=format-local:%Y%m%d --format=%cd "$1").$(git rev-parse --short=7 "$1")"
}
commit_state() {  # commit_state STATE DATE: commits release.txt with STATE, dated DATE
  sed -i "s/^state .*/state $1/" cmake/release.txt
  GIT_COMMITTER_DATE="$2" GIT_AUTHOR_DATE="$2" "${git[@]}" commit -q --allow-empty -am "state $1"
}

# A release commit checked out: the test starts from the commit after it.
if grep -qx 'state released' cmake/release.txt; then
  commit_state unreleased "2027-01-01T00:00:00Z"
fi
base=$(git rev-parse HEAD)
expect "a commit that is no release" "$(snapshot "$base")" "$(version_of .)"
"${git[@]}" tag -a "v$release" -m "a tag on a commit that is no release"
expect "a tag on a commit that is no release" "$(snapshot "$base")" "$(version_of .)"
git tag -d "v$release" >/dev/null

commit_state released "2027-01-02T10:00:00Z"
released=$(git rev-parse HEAD)
expect "the release commit" "$release" "$(version_of . release)"
# Its files carry the release's date, not the commit's.
epoch=$(date -u -d "$(sed -n 's/^date //p' cmake/release.txt)" +%s)
expect "the release's date in its files" "set(ENV{SOURCE_DATE_EPOCH} \"$epoch\")" \
  "$(grep SOURCE_DATE_EPOCH "$work/build-release/cpack_project_config.cmake")"
git clone -q --no-tags --no-local "$repo" "$work/no-tags"
expect "the release commit, cloned without tags" "$release" "$(version_of "$work/no-tags")"
git clone -q --depth 1 "file://$repo" "$work/shallow"
expect "the release commit, a shallow clone" "$release" "$(version_of "$work/shallow")"
expect "the release commit, git archive" "$release" "$(version_of "$(archived "$released")")"

"${git[@]}" commit -q --allow-empty -m "a commit that leaves the release mark set"
stale=$(git rev-parse HEAD)
expect "a commit after the release that left the mark set" "$(snapshot "$stale")" "$(version_of .)"
git reset -q --hard "$released"

commit_state unreleased "2027-01-03T09:00:00Z"
after=$(git rev-parse HEAD)
expect "the commit after the release" "$(snapshot "$after")" "$(version_of .)"
expect "the commit after the release, git archive" "$(snapshot "$after")" \
  "$(version_of "$(archived "$after")")"
# HEAD~1 is the release commit, which no ref names now.
expect "the release commit, git archive of HEAD~1" "$release" \
  "$(version_of "$(archived HEAD~1)")"
# A copy of the files without git: cmake/archive_commit.txt as git stores it.
git show "$base:cmake/archive_commit.txt" >"$(archived "$base")/cmake/archive_commit.txt"
expect "a tree that knows no commit" "$release+unknown" "$(version_of "$work/archive-$base")"

if [ "$failures" != 0 ]; then
  echo "$failures of the versions above are wrong"
  exit 1
fi
echo "every build said the version it is"
