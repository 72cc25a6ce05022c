// SPDX-License-Identifier: MIT
// Whether a locale's name, as LC_ALL, LC_CTYPE or LANG give it, asks for
// UTF-8: for terminals whose locale is named but not installed, when the C
// library cannot say; and whether a terminal is shown the UTF-8 texts.
#pragma once

#include <cctype>
#include <string_view>

namespace kavro {

// True when the character set of `name` ("language_TERRITORY.charset@modifier")
// is UTF-8 in any spelling ("UTF-8", "utf8", any case), or `name` is that
// character set alone ("UTF-8", as macOS sends LC_CTYPE over SSH).
[[nodiscard]] inline bool localeNameIsUtf8(std::string_view name) {
  if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
    name = name.substr(0, at);
  }
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    name = name.substr(dot + 1);
  }
  std::string_view rest = name;
  for (char letter : {'u', 't', 'f'}) {
    if (rest.empty() || std::tolower(static_cast<unsigned char>(rest.front())) != letter) {
      return false;
    }
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  return rest == "8";
}

// Whether a terminal is shown the UTF-8 texts rather than Shift-JIS, given
// the locale name that LC_ALL, LC_CTYPE and LANG choose and, when that locale
// is installed, its character set (nl_langinfo(CODESET)), else null.
// A bare locale ("C", "POSIX" or none at all, as in a `su -` session, a
// container or over ssh) names no character set, and nearly every terminal
// in use is UTF-8; any other locale is taken at its word.
[[nodiscard]] inline bool terminalShowsUtf8(std::string_view name, const char* codeset) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  return localeNameIsUtf8(codeset != nullptr ? std::string_view(codeset) : name);
}

}  // namespace kavro
