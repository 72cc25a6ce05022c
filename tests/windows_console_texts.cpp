// Run on Windows (or under Wine): the Unicode that a console is shown must say
// the same whichever set of texts it comes from. Converts every Shift-JIS text
// with code page 932 and every UTF-8 text with CP_UTF8, as the host does for a
// console, and compares them; the UTF-8 title has one space more.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "app/console_texts.h"

namespace {

std::wstring toUnicode(UINT code_page, std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), wide.data(),
                                   static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

}  // namespace

int main() {
  using kavro::texts::kShiftJis;
  using kavro::texts::kUtf8;
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {kShiftJis.frame_edge, kUtf8.frame_edge},       {kShiftJis.frame_side, kUtf8.frame_side},
      {kShiftJis.title, kUtf8.title},                 {kShiftJis.spacer, kUtf8.spacer},
      {kShiftJis.ask_book_name, kUtf8.ask_book_name}, {kShiftJis.no_such_file, kUtf8.no_such_file},
      {kShiftJis.ask_csv_name, kUtf8.ask_csv_name},   {kShiftJis.cannot_create, kUtf8.cannot_create},
      {kShiftJis.same_file, kUtf8.same_file},         {kShiftJis.cannot_write, kUtf8.cannot_write},
      {kShiftJis.cannot_read, kUtf8.cannot_read},     {kShiftJis.name_too_long, kUtf8.name_too_long},
      {kShiftJis.out_of_memory, kUtf8.out_of_memory},
  };
  int passed = 0;
  int failed = 0;
  for (const auto& [shift_jis, utf8] : pairs) {
    std::wstring from_shift_jis = toUnicode(932, shift_jis);
    std::wstring from_utf8 = toUnicode(CP_UTF8, utf8);
    if (shift_jis == kShiftJis.title) from_shift_jis.insert(from_shift_jis.size() - 3, L" ");
    if (!from_utf8.empty() && from_shift_jis == from_utf8) {
      ++passed;
    } else {
      ++failed;
      std::printf("differs: text %d\n", passed + failed);
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
