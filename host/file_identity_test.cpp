// SPDX-License-Identifier: MIT
#include "host/file_identity.h"

#include <gtest/gtest.h>

#include "tests/failure_messages.h"

namespace kavro {
namespace {

// The best form both files have is compared. One file seen through two
// mounts (an overlay's merged path and its layers, two Samba shares) keeps
// its size and time under another volume, and often its ID: it must be
// taken as the same file, or the book is emptied.
TEST(FileIdentityTest, ComparesTheBestFormBothFilesHave) {
  // Its `known` is false, so formToCompare() passes over any pair that holds it, whatever the
  // other file has.
  const FileIdentity::Form unknown{};
  // Values run known, volume, id_high, id_low: this one and the next share volume 7 and differ in
  // id_low alone.
  const FileIdentity::Form wide_a{true, 7, 1, 2};
  const FileIdentity::Form wide_b{true, 7, 1, 3};
  const FileIdentity::Form wide_a_elsewhere{true, 8, 1, 2};
  // The narrow forms leave id_high at 0, since a 64-bit index or an inode fits in id_low. They
  // stand as the fallback in the Windows rows and as the preferred form in the overlay rows.
  const FileIdentity::Form narrow_a{true, 7, 0, 2};
  const FileIdentity::Form narrow_b{true, 7, 0, 3};
  const FileIdentity::Form narrow_a_elsewhere{true, 8, 0, 2};
  const FileIdentity::Form narrow_b_elsewhere{true, 8, 0, 3};
  const FileIdentity::Stamp stamp{true, 9, 1'700'000'000'123'456'789};
  // This stamp and the next each change one field of `stamp`, so a row using them shows that size
  // and time must both agree.
  const FileIdentity::Stamp larger{true, 10, stamp.modified};
  const FileIdentity::Stamp later{true, stamp.size, stamp.modified + 1};
  // Equal to itself in both fields, so only the size > 0 test keeps two such files apart.
  const FileIdentity::Stamp empty{true, 0, stamp.modified};
  struct Case {
    const char* name;
    FileIdentity a;
    FileIdentity b;
    Sameness expected;
  };
  // Each identity reads preferred, fallback, stamp. In the copy-up row volumes 7 and 8 and IDs 2
  // and 3 make compareIds() say kDifferent; the volumes differ and the stamps agree at size 9, so
  // the answer turns to kSame. With both files on volume 7 it stays kDifferent.
  const Case cases[] = {
      {"same preferred form", {wide_a, narrow_a, {}}, {wide_a, narrow_a, {}}, Sameness::kSame},
      {"preferred forms differ",
       {wide_a, narrow_a, {}},
       {wide_b, narrow_a, {}},
       Sameness::kDifferent},
      {"only one has the preferred form: fallbacks compared",
       {wide_a, narrow_a, {}},
       {unknown, narrow_a, {}},
       Sameness::kSame},
      {"fallbacks differ", {unknown, narrow_a, {}}, {wide_a, narrow_b, {}}, Sameness::kDifferent},
      {"same index on another volume, no stamps",
       {unknown, narrow_a, {}},
       {unknown, narrow_a_elsewhere, {}},
       Sameness::kDifferent},
      {"one file's identity unknown", {wide_a, narrow_a, {}}, {}, Sameness::kUnknown},
      {"neither known", {}, {}, Sameness::kUnknown},
      {"no common form", {wide_a, unknown, {}}, {unknown, narrow_a, {}}, Sameness::kUnknown},
      {"overlay: merged and upper",
       {narrow_a, {}, stamp},
       {narrow_a_elsewhere, {}, stamp},
       Sameness::kSame},
      {"samba: two shares, file index",
       {unknown, narrow_a, stamp},
       {unknown, narrow_a_elsewhere, stamp},
       Sameness::kSame},
      {"samba: two shares, file id",
       {wide_a, narrow_a, stamp},
       {wide_a_elsewhere, narrow_a_elsewhere, stamp},
       Sameness::kSame},
      {"another volume, another size",
       {narrow_a, {}, stamp},
       {narrow_a_elsewhere, {}, larger},
       Sameness::kDifferent},
      {"another volume, written at another time",
       {narrow_a, {}, stamp},
       {narrow_a_elsewhere, {}, later},
       Sameness::kDifferent},
      {"overlay after a copy-up: the merged path shows the lower layer's inode",
       {narrow_a, {}, stamp},
       {narrow_b_elsewhere, {}, stamp},
       Sameness::kSame},
      {"same volume, another id, same stamp",
       {narrow_a, {}, stamp},
       {narrow_b, {}, stamp},
       Sameness::kDifferent},
      {"another volume, both empty, written in the same tick",
       {narrow_a, {}, empty},
       {narrow_b_elsewhere, {}, empty},
       Sameness::kDifferent},
      {"another volume, a pipe or device: no stamps",
       {narrow_a, {}, {}},
       {narrow_b_elsewhere, {}, {}},
       Sameness::kDifferent},
      {"same volume and id, stamps differ",
       {narrow_a, {}, stamp},
       {narrow_a, {}, later},
       Sameness::kSame},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareIdentities(c.a, c.b), c.expected) << c.name;
    // formToCompare() points into its first argument and the other side is picked from that
    // pointer, so the order of arguments must not change the answer.
    EXPECT_EQ(compareIdentities(c.b, c.a), c.expected) << c.name << ", swapped";
    // By volume and ID alone, the stamps count for nothing.
    FileIdentity a = c.a;
    FileIdentity b = c.b;
    // Without stamps compareIdentities() can't turn kDifferent into kSame, so it must match
    // compareIds() on the stamped originals: the copy-up row gives kDifferent on both sides here.
    a.stamp = b.stamp = {};
    EXPECT_EQ(compareIds(c.a, c.b), compareIdentities(a, b)) << c.name << ", by id";
  }
}

}  // namespace
}  // namespace kavro
