// SPDX-License-Identifier: MIT
#include "app/typed_name.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(TypedNameTest, OnePairOfQuotesAroundTheWholeNameIsRemovedOnWindows) {
  struct Case {
    std::string_view typed;
    std::string_view unquoted;
  };
  const Case cases[] = {
      {R"("C:\data\sub folder\my book.txt")", R"(C:\data\sub folder\my book.txt)"},
      {R"("book.txt")", "book.txt"},
      {R"("")", ""},
      {R"(")", R"(")"},  // a lone quote opens nothing
      {R"("book.txt)", R"("book.txt)"},
      {R"(book.txt")", R"(book.txt")"},
      {R"(""book.txt"")", R"("book.txt")"},  // one pair only
      {R"(a "b" c)", R"(a "b" c)"},
      {" \"book.txt\"", " \"book.txt\""},  // the quotes must enclose the whole name
      {"book.txt", "book.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withoutEnclosingQuotes(c.typed), c.unquoted) << c.typed;
    EXPECT_EQ(typedName(c.typed), kNamesMayBeQuoted ? c.unquoted : c.typed) << c.typed;
  }
}

}  // namespace
}  // namespace kavro
