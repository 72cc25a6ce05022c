// SPDX-License-Identifier: MIT
// The shape of a record, described once: how many lines an entry has, what
// each line becomes when it is empty, the joiner between columns and the
// record's end. The record builder, the wide loop's tables, the edits of its
// chunks and the test by which it declines a chunk, the output bound per byte of the book and the
// rule of when an entry is whole are all derived from it (record_builder.h,
// entry_assembler.h). A shape that the loops cannot build fails to compile,
// with a message that says why (checkShape below).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "textio/dos_bytes.h"

namespace kavro {

struct RecordShape {
  static constexpr std::size_t kMostLines = 8;

  // Every line of an entry is one column of its record, in order. A line
  // with text is copied as it stands, without its line end.
  std::size_t lines_per_entry;
  // What line i of an entry becomes when it has no text.
  std::string_view empty_line_becomes[kMostLines];
  // Written after every column but the last.
  char joiner;
  // Written after the last column, when the last line has its line end.
  std::string_view record_end;
};

// The tool's records, their shape said here alone: the loops derive what
// they need from it, and the tests' model of the rules reads it.
inline constexpr RecordShape kRecordShape{
    .lines_per_entry = 3,
    .empty_line_becomes = {" ", " ", ""},
    .joiner = ',',
    .record_end = dos::kLineEnd,
};

namespace records {

// The index of an entry's last line, whose end is the record's.
constexpr std::size_t lastLine(const RecordShape& shape) { return shape.lines_per_entry - 1; }

// What the line end of line `line` writes at most: what an empty line
// becomes, then the joiner or the record's end.
constexpr std::size_t mostAtLineEnd(const RecordShape& shape, std::size_t line) {
  return shape.empty_line_becomes[line].size() +
         (line == lastLine(shape) ? shape.record_end.size() : 1);
}

// The most CSV bytes that one byte of the book gives, on every path: a line
// end what mostAtLineEnd() says, a CR nothing (a CR LF joined or kept as the
// record's end is no more than the LF's share), any other byte itself.
constexpr std::size_t mostOutputPerInputByte(const RecordShape& shape) {
  std::size_t most = 1;
  for (std::size_t line = 0; line < shape.lines_per_entry; ++line) {
    most = std::max(most, mostAtLineEnd(shape, line));
  }
  return most;
}

constexpr bool rulesStopAtLastLine(const RecordShape& shape) {
  for (std::size_t line = shape.lines_per_entry; line < RecordShape::kMostLines; ++line) {
    if (!shape.empty_line_becomes[line].empty()) return false;
  }
  return true;
}

// What the loops need of a shape, each with the reason: a shape that breaks
// one fails to compile where a builder of it is made.
template <const RecordShape& Shape>
constexpr bool checkShape() {
  static_assert(Shape.lines_per_entry >= 1 && Shape.lines_per_entry <= RecordShape::kMostLines,
                "an entry has from 1 to RecordShape::kMostLines lines");
  static_assert(rulesStopAtLastLine(Shape),
                "empty_line_becomes names a line past the entry's last one");
  static_assert(Shape.record_end.size() >= 1 && Shape.record_end.size() <= 2,
                "the wide loop writes a record's end of one or two bytes in place of its "
                "line end");
  return true;
}

}  // namespace records
}  // namespace kavro
