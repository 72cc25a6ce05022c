// SPDX-License-Identifier: MIT
// Whether a locale's name, as LC_ALL, LC_CTYPE or LANG give it, asks for
// UTF-8: for terminals whose locale is named but not installed, when the C
// library cannot say.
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

}  // namespace kavro
