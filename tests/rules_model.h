// SPDX-License-Identifier: MIT
// The rules of the conversion written as plainly as they can be, byte by
// byte, for the tests and the fuzzer to compare the fast loops with: one
// model, so that a change to the rules is made here once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record_shape.h"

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

// Every lines_per_entry lines one record: each line less its LF (what an
// empty line becomes if that leaves nothing), the joiner between them, the
// record's end after the last line's LF; a last line without LF has no
// record's end; a trailing group short of the last line is dropped.
inline std::string csv(std::string_view raw, const RecordShape& shape = kRecordShape) {
  const std::vector<std::string> all = lines(raw);
  const std::size_t per_entry = shape.lines_per_entry;
  std::string csv;
  for (std::size_t first = 0; first + per_entry <= all.size(); first += per_entry) {
    for (std::size_t i = 0; i < per_entry; ++i) {
      const std::string& line = all[first + i];
      const bool ended = line.back() == '\n';
      const std::string text = line.substr(0, line.size() - (ended ? 1 : 0));
      csv += text.empty() ? std::string(shape.empty_line_becomes[i]) : text;
      if (i + 1 < per_entry) {
        csv += shape.joiner;
      } else if (ended) {
        csv += shape.record_end;
      }
    }
  }
  return csv;
}

// A book of one whole entry of `shape`, CR LF after each line: `first`,
// then "B", "C"..., so that a test about something else than the format
// holds whatever the number of lines an entry has.
inline std::string wholeEntry(std::string_view first, const RecordShape& shape = kRecordShape) {
  std::string entry = std::string(first) + "\r\n";
  for (std::size_t line = 1; line < shape.lines_per_entry; ++line) {
    (entry += static_cast<char>('A' + line)) += "\r\n";
  }
  return entry;
}

}  // namespace kavro::model
