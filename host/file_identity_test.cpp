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
      {"same preferred form", {wide_a, narrow_a}, {wide_a, narrow_a}, Sameness::kSame},
      {"preferred forms differ", {wide_a, narrow_a}, {wide_b, narrow_a}, Sameness::kDifferent},
      {"only one has the preferred form: fallbacks compared",
       {wide_a, narrow_a},
       {unknown, narrow_a},
       Sameness::kSame},
      {"fallbacks differ", {unknown, narrow_a}, {wide_a, narrow_b}, Sameness::kDifferent},
      {"same index on another volume",
       {unknown, narrow_a},
       {unknown, narrow_other_volume},
       Sameness::kDifferent},
      {"one file's identity unknown", {wide_a, narrow_a}, {}, Sameness::kUnknown},
      {"neither known", {}, {}, Sameness::kUnknown},
      {"no common form", {wide_a, unknown}, {unknown, narrow_a}, Sameness::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareIdentities(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(compareIdentities(c.b, c.a), c.expected) << c.name << ", swapped";
  }
}

}  // namespace
}  // namespace kavro
