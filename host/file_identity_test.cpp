// SPDX-License-Identifier: MIT
#include "host/file_identity.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(FileIdentityTest, ComparesTheBestFormBothFilesHave) {
  const FileIdentity::Form unknown{};
  const FileIdentity::Form wide_a{true, 7, 1, 2};
  const FileIdentity::Form wide_b{true, 7, 1, 3};
  const FileIdentity::Form narrow_a{true, 7, 0, 2};
  const FileIdentity::Form narrow_b{true, 7, 0, 3};
  const FileIdentity::Form narrow_other_volume{true, 8, 0, 2};
  struct Case {
    const char* name;
    FileIdentity a;
    FileIdentity b;
    Sameness expected;
  };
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
      {"same index on another volume",
       {unknown, narrow_a, {}},
       {unknown, narrow_other_volume, {}},
       Sameness::kDifferent},
      {"one file's identity unknown", {wide_a, narrow_a, {}}, {}, Sameness::kUnknown},
      {"neither known", {}, {}, Sameness::kUnknown},
      {"no common form", {wide_a, unknown, {}}, {unknown, narrow_a, {}}, Sameness::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareIdentities(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(compareIdentities(c.b, c.a), c.expected) << c.name << ", swapped";
  }
}

// One file seen through two mounts (an overlay's merged path and its upper
// layer, two Samba shares) keeps its ID, size and time under another volume:
// it must be taken as the same file, or the book is emptied.
TEST(FileIdentityTest, SameIdSizeAndTimeOnAnotherVolumeIsTheSameFile) {
  const FileIdentity::Stamp stamp{true, 9, 1'700'000'000'123'456'789};
  const FileIdentity::Stamp larger{true, 10, stamp.modified};
  const FileIdentity::Stamp later{true, stamp.size, stamp.modified + 1};
  const FileIdentity::Form inode{true, 7, 0, 42};
  const FileIdentity::Form inode_elsewhere{true, 8, 0, 42};
  const FileIdentity::Form other_inode_elsewhere{true, 8, 0, 43};
  const FileIdentity::Form wide{true, 7, 5, 42};
  const FileIdentity::Form wide_elsewhere{true, 8, 5, 42};
  struct Case {
    const char* name;
    FileIdentity a;
    FileIdentity b;
    Sameness expected;
  };
  const Case cases[] = {
      {"overlay: merged and upper",
       {inode, {}, stamp},
       {inode_elsewhere, {}, stamp},
       Sameness::kSame},
      {"samba: two shares, file index",
       {{}, inode, stamp},
       {{}, inode_elsewhere, stamp},
       Sameness::kSame},
      {"samba: two shares, file id",
       {wide, inode, stamp},
       {wide_elsewhere, inode_elsewhere, stamp},
       Sameness::kSame},
      {"another size", {inode, {}, stamp}, {inode_elsewhere, {}, larger}, Sameness::kDifferent},
      {"written at another time",
       {inode, {}, stamp},
       {inode_elsewhere, {}, later},
       Sameness::kDifferent},
      {"another id", {inode, {}, stamp}, {other_inode_elsewhere, {}, stamp}, Sameness::kDifferent},
      {"stamps unknown", {inode, {}, {}}, {inode_elsewhere, {}, {}}, Sameness::kDifferent},
      {"same volume and id, stamps differ",
       {inode, {}, stamp},
       {inode, {}, later},
       Sameness::kSame},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareIdentities(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(compareIdentities(c.b, c.a), c.expected) << c.name << ", swapped";
  }
}

}  // namespace
}  // namespace kavro
