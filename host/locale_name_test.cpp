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

// The locale name chosen, the installed locale's character set (null when it
// is not installed), and what a terminal is then shown.
TEST(LocaleNameTest, TerminalIsShownUtf8UnderABareOrUtf8Locale) {
  struct Case {
    const char* name;
    const char* codeset;
    bool utf8;
  };
  const Case cases[] = {
      // Bare: no character set named, whatever the C library calls C's.
      {"", "ANSI_X3.4-1968", true},
      {"C", "ANSI_X3.4-1968", true},
      {"POSIX", "ANSI_X3.4-1968", true},
      // Installed: its character set decides, not its name.
      {"C.UTF-8", "UTF-8", true},
      {"ja_JP.UTF-8", "UTF-8", true},
      {"ja_JP.SJIS", "SHIFT_JIS", false},
      {"ja_JP", "EUC-JP", false},
      {"en_US", "ISO-8859-1", false},
      // Not installed: the name decides.
      {"ja_JP.SJIS", nullptr, false},
      {"en_US.UTF-8", nullptr, true},
      {"de_DE.ISO-8859-1", nullptr, false},
      // Near misses of the bare names are ordinary names.
      {"C.ascii", nullptr, false},
      {"c", nullptr, false},
      {"POSIX.SJIS", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalShowsUtf8(c.name, c.codeset), c.utf8)
        << '"' << c.name << "\" " << (c.codeset != nullptr ? c.codeset : "not installed");
  }
}

}  // namespace
}  // namespace kavro
