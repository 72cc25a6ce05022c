// SPDX-License-Identifier: MIT
// For tests: text made of one piece repeated, for books and CSVs of any size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro::testing {

// `text`, `times` times over.
inline std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

}  // namespace kavro::testing
