// SPDX-License-Identifier: MIT
// Run on Windows (or under Wine): the Unicode that a console is shown must say
// the same whichever set of texts it comes from. Converts every Shift-JIS text
// with code page 932 and every UTF-8 text with CP_UTF8, as the host does for a
// console, and compares them; the UTF-8 title has one space more.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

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
  int passed = 0;
  int failed = 0;
  for (const kavro::texts::Field& field : kavro::texts::kFields) {
    std::wstring from_shift_jis = toUnicode(932, kShiftJis.*field.text);
    std::wstring from_utf8 = toUnicode(CP_UTF8, kUtf8.*field.text);
    if (field.text == &kavro::texts::Set::title) {
      from_shift_jis.insert(from_shift_jis.size() - 3, L" ");
    }
    if (!from_utf8.empty() && from_shift_jis == from_utf8) {
      ++passed;
    } else {
      ++failed;
      std::printf("differs: %s\n", std::string(field.name).c_str());
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
