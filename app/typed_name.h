// SPDX-License-Identifier: MIT
// typedName(): the file name that a name typed at a prompt stands for.
//
// On Windows, dragging a file into the console window, or Explorer's "Copy as
// path", gives its full path in one pair of double quotes. A double quote can
// be no part of a Windows file name, so such a name stands for what lies
// between the quotes, and no name that could name a file changes meaning. Only
// one pair that opens and closes the whole name is removed. On POSIX systems
// a quote is a byte like any other in a file name: a name is what was typed.
#pragma once

#include <string_view>

namespace kavro {

#ifdef _WIN32
inline constexpr bool kNamesMayBeQuoted = true;
#else
inline constexpr bool kNamesMayBeQuoted = false;
#endif

// `typed` less one pair of double quotes around the whole of it, if it has one.
[[nodiscard]] constexpr std::string_view withoutEnclosingQuotes(std::string_view typed) {
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') {
    return typed.substr(1, typed.size() - 2);
  }
  return typed;
}

[[nodiscard]] constexpr std::string_view typedName(std::string_view typed) {
  return kNamesMayBeQuoted ? withoutEnclosingQuotes(typed) : typed;
}

}  // namespace kavro
