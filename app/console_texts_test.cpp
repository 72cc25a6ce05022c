#include "app/console_texts.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

// The byte counts of the Shift-JIS texts: one byte per ASCII character, two
// per Japanese character, the arrow and the closing full stop.
TEST(ConsoleTextsTest, HaveTheirShiftJisLengths) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"frame edge", texts::kFrameEdge, 42},
      {"frame side", texts::kFrameSide, 42},
      {"title", texts::kTitle, 42},
      {"spacer", texts::kSpacer, 42},
      {"ask book name", texts::kAskBookName, 36},
      {"no such file", texts::kNoSuchFile, 34},
      {"ask csv name", texts::kAskCsvName, 66},
      {"cannot create", texts::kCannotCreate, 34},
      {"same file", texts::kSameFile, 46},
      {"cannot write", texts::kCannotWrite, 34},
      {"cannot read", texts::kCannotRead, 34},
      {"name too long", texts::kNameTooLong, 24},
      {"out of memory", texts::kOutOfMemory, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.size(), c.bytes) << c.name;
  EXPECT_EQ(texts::kTitle.substr(20, 2), "\x81\xa8") << "the arrow";
  EXPECT_EQ(texts::kNoSuchFile.substr(32), "\x81\x42") << "the closing full stop";
}

}  // namespace
}  // namespace kavro
