// SPDX-License-Identifier: MIT
// The rules of the conversion written as plainly as they can be, byte by
// byte, for the tests and the fuzzer to compare the fast loops with: one
// model, so that a change to the rules is made here once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::model {

// DOS text: the text ends at the first Ctrl-Z, every CR before it is
// dropped, every other byte is kept.
inline std::string text(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  return text;
}

// The text's lines, each with its LF; the last one without, if it has none.
inline std::vector<std::string> lines(std::string_view raw) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text(raw)) {
    current += c;
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// Every three lines one record: the first and second less their LF (a space
// if that leaves nothing) and a comma each, then the third whole; a trailing
// group of one or two lines is dropped; every LF written CR LF.
inline std::string csv(std::string_view raw) {
  const std::vector<std::string> all = lines(raw);
  auto column = [](const std::string& line) {
    std::string cut = line.substr(0, line.size() - (line.back() == '\n' ? 1 : 0));
    return cut.empty() ? std::string(" ") : cut;
  };
  std::string records;
  for (std::size_t i = 0; i + 2 < all.size(); i += 3) {
    records += column(all[i]) + "," + column(all[i + 1]) + "," + all[i + 2];
  }
  std::string csv;
  for (char c : records) {
    if (c == '\n') csv += '\r';
    csv += c;
  }
  return csv;
}

}  // namespace kavro::model
