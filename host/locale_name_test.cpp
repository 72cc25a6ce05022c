// SPDX-License-Identifier: MIT
#include "host/locale_name.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(LocaleNameTest, TellsUtf8InAnySpelling) {
  struct Case {
    const char* name;
    bool utf8;
  };
  const Case cases[] = {
      {"en_US.UTF-8", true},
      {"de_DE.utf8", true},
      {"ja_JP.Utf-8@euro", true},
      {"UTF-8", true},
      {"utf8", true},
      {"C.UTF-8", true},
      {"de_DE.ISO-8859-1", false},
      {"ja_JP.eucJP", false},
      {"ja_JP.SJIS", false},
      {"C", false},
      {"POSIX", false},
      {"", false},
      {"en_US", false},
      {"en_US.UTF-16", false},
      {"en_US.UTF-88", false},
      {"UTF8.en_US", false},
  };
  for (const Case& c : cases) EXPECT_EQ(localeNameIsUtf8(c.name), c.utf8) << c.name;
}

}  // namespace
}  // namespace kavro
