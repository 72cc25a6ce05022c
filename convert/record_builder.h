// SPDX-License-Identifier: MIT
// RecordBuilder: the LineSink that builds CSV records in place, in the CSV
// writer's buffer, as translateBlock() hands it the book's text.
//
// At each line end it closes a column (a space if the line was empty, then a
// comma) or, after an entry's third line, the record (CR LF). It keeps where
// the current column and the unfinished entry start, so that the assembler
// can commit whole records and carry the rest to the next block.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/block_translator.h"
#include "scan/common.h"
#include "textio/dos_bytes.h"
#include "textio/text_writer.h"

namespace kavro {

inline constexpr unsigned kLinesPerEntry = 3;

namespace records {

// Bit i set for every i that is `first` more than a multiple of three. For
// an entry at line 1 (its second), the first line end of a chunk closes a
// column, the second closes the record: everyThirdFrom(1) = 0b...010010.
constexpr std::uint64_t everyThirdFrom(unsigned first) {
  std::uint64_t bits = 0;
  for (unsigned i = first; i < 64; i += kLinesPerEntry) bits |= std::uint64_t{1} << i;
  return bits;
}
// Which of a chunk's line ends, counted in order, close records, indexed by
// the entry's line at the chunk's start: its third line's end comes first.
inline constexpr std::uint64_t kRecordEnds[kLinesPerEntry] = {everyThirdFrom(2), everyThirdFrom(1),
                                                              everyThirdFrom(0)};

// n % 3 for every n a chunk's line ends can add to a line number.
inline constexpr auto kThirds = [] {
  std::array<std::uint8_t, kLinesPerEntry + 64> thirds{};
  for (unsigned n = 0; n < thirds.size(); ++n) thirds[n] = static_cast<std::uint8_t>(n % 3);
  return thirds;
}();

}  // namespace records

// The wide loop keeps a record's end as the book has it, the CR and the LF
// it found there; endLine() writes the writer's line end. Every path writes
// the same bytes only while the two are the same.
static_assert(TextWriter::kLineEnd.size() == 2 && TextWriter::kLineEnd[0] == dos::kCr &&
                  TextWriter::kLineEnd[1] == dos::kLf,
              "a record ends with the CR LF that the wide loop copies from the book");

struct RecordBuilder {
  // A column's line end becomes this, taken whole in a wide chunk or not.
  static constexpr char kJoiner = dos::kJoiner;

  char* out;
  char* column;   // where the current line's column starts
  char* entry;    // where the unfinished entry starts
  unsigned line;  // the entry's line that the text now copied belongs to

  void endLine() {
    if (line < kLinesPerEntry - 1) {
      if (out == column) *out++ = ' ';  // an empty line is one space
      *out++ = kJoiner;
      ++line;
    } else {
      std::memcpy(out, TextWriter::kLineEnd.data(), TextWriter::kLineEnd.size());
      out += TextWriter::kLineEnd.size();
      entry = out;
      line = 0;
    }
    column = out;
  }

  bool lineIsEmpty() const { return out == column; }

  // The one rule of when an entry is whole: a record was closed, or its
  // third line has begun, whatever follows being that line's. The latter is
  // marked so, the entry and column moved on to `out`. Says whether an entry
  // became whole since `start`, where the unfinished one began.
  bool settleWholeEntry(const char* start) {
    if (line == kLinesPerEntry - 1 && out > column) entry = column = out;
    return entry != start;
  }

  // 64 bytes whose line ends are all CR LF: a first or second line's CR LF
  // is joined into a comma, the third line's is the record's own and stays.
  // Declined when a first or second line is empty, which needs a space.
  // Within a run, `column` and `entry` are left behind, to be found again
  // by endCrLfRun(): the hot loop keeps only `out` and `line`.
  template <typename Wide>
  [[gnu::always_inline]] bool joinCrLfChunk(std::uint64_t line_ends, std::uint64_t ends_two_before,
                                            std::uint64_t& joins) {
    const std::uint64_t record_ends = Wide::deposit(records::kRecordEnds[line], line_ends);
    joins = line_ends ^ record_ends;                   // the columns' line ends
    if ((joins & ends_two_before) != 0) return false;  // an empty column
    line = records::kThirds[line + std::popcount(line_ends)];
    return true;
  }

  // Ends a run that took the raw bytes [from, to). In it every line end was
  // a CR LF, and every column's CR LF became one comma, so the output since
  // the last line end is that line's input as it stands, and since the last
  // record's end that input less one byte for each column closed since.
  template <typename Wide>
  void endCrLfRun(const char* from, const char* to) {
    const char* line_end = lastLineEnd<typename Wide::Narrow>(from, to);
    if (line_end == nullptr) return;  // column and entry are where they were
    column = out - (to - (line_end + 1));
    for (unsigned closed = 0; closed < line; ++closed) {
      line_end = lastLineEnd<typename Wide::Narrow>(from, line_end);
      if (line_end == nullptr) return;  // the entry began before the run
    }
    entry = out - (to - (line_end + 1)) + line;
  }

  // The last LF in [from, to), or nullptr: a chunk at a time, since a run
  // may hold long lines.
  template <typename Narrow>
  static const char* lastLineEnd(const char* from, const char* to) {
    while (static_cast<std::size_t>(to - from) >= scan::kChunkSize) {
      to -= scan::kChunkSize;
      const std::uint32_t line_ends =
          Narrow::matchAny(Narrow::load(to), dos::kLf, dos::kLf, dos::kLf);
      if (line_ends != 0) return to + scan::kChunkSize - 1 - std::countl_zero(line_ends);
    }
    while (to != from) {
      if (*--to == dos::kLf) return to;
    }
    return nullptr;
  }
};

static_assert(LineSink<RecordBuilder>);

}  // namespace kavro
