// SPDX-License-Identifier: MIT
#include "app/console_texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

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
      {"frame edge", texts::kShiftJis.frame_edge, 42},
      {"frame side", texts::kShiftJis.frame_side, 42},
      {"title", texts::kShiftJis.title, 42},
      {"spacer", texts::kShiftJis.spacer, 42},
      {"ask book name", texts::kShiftJis.ask_book_name, 36},
      {"no such file", texts::kShiftJis.no_such_file, 34},
      {"ask csv name", texts::kShiftJis.ask_csv_name, 66},
      {"cannot create", texts::kShiftJis.cannot_create, 34},
      {"same file", texts::kShiftJis.same_file, 46},
      {"cannot write", texts::kShiftJis.cannot_write, 34},
      {"cannot read", texts::kShiftJis.cannot_read, 34},
      {"name too long", texts::kShiftJis.name_too_long, 24},
      {"out of memory", texts::kShiftJis.out_of_memory, 20},
      {"press enter to end", texts::kShiftJis.press_enter_to_end, 29},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.size(), c.bytes) << c.name;
  EXPECT_EQ(texts::kShiftJis.title.substr(20, 2), "\x81\xa8") << "the arrow";
  EXPECT_EQ(texts::kShiftJis.no_such_file.substr(32), "\x81\x42") << "the closing full stop";
}

std::string shiftJisToUtf8(std::string_view text) {
  iconv_t convert = iconv_open("UTF-8", "CP932");
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1)) << "no CP932 converter";
  std::string in(text);
  std::string out(4 * text.size(), '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size();
  std::size_t to_left = out.size();
  EXPECT_NE(iconv(convert, &from, &from_left, &to, &to_left), static_cast<std::size_t>(-1));
  iconv_close(convert);
  out.resize(out.size() - to_left);
  return out;
}

// Columns a UTF-8 text takes on a terminal, as wcwidth counts them.
int columnsOf(std::string_view utf8) {
  std::vector<wchar_t> wide(utf8.size() + 1);
  std::string text(utf8);
  std::size_t count = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  EXPECT_NE(count, static_cast<std::size_t>(-1));
  return wcswidth(wide.data(), count);
}

// The UTF-8 texts say what the Shift-JIS ones say, but for the space that
// keeps the title framed where the arrow is narrower; and the frame lines are
// 42 columns wide on a UTF-8 terminal.
TEST(ConsoleTextsTest, Utf8TextsMatchTheShiftJisOnes) {
  for (const texts::Field& field : texts::kFields) {
    std::string expected = shiftJisToUtf8(texts::kShiftJis.*field.text);
    if (field.text == &texts::Set::title) {
      expected = expected.substr(0, expected.size() - 3) + " ***";  // one space more
    }
    EXPECT_EQ(texts::kUtf8.*field.text, expected) << field.name;
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (std::string_view line : {texts::kUtf8.frame_edge, texts::kUtf8.frame_side,
                                texts::kUtf8.title, texts::kUtf8.spacer}) {
    EXPECT_EQ(columnsOf(line), 42) << line;
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace kavro
