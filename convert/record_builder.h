// SPDX-License-Identifier: MIT
// RecordBuilder: the LineSink that builds CSV records in place, in the CSV
// writer's buffer, as translateBlock() hands it the book's text.
//
// At each line end it closes a column (a space if the line was empty, then a
// comma) or, after an entry's third line, the record (CR LF). It keeps where
// the unfinished entry starts, and whether the current line has text, as it
// writes, in narrow and wide chunks alike: nothing reads the book again to
// learn where it stands. The assembler commits whole records and carries the
// rest to the next block as an EntryPlace.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "scan/common.h"
#include "textio/block_translator.h"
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
// What the wide loop looks up for each chunk, in one table so that one
// register holds where it is.
struct WideTables {
  // Which of a chunk's line ends, counted in order, close records, indexed
  // by the entry's line at the chunk's start: its third line's end comes
  // first.
  std::uint64_t record_ends[kLinesPerEntry];
  // n % 3 for every n a chunk's line ends can add to a line number.
  std::uint8_t thirds[kLinesPerEntry + 64];
};

inline constexpr WideTables kWide = [] {
  WideTables tables{{everyThirdFrom(2), everyThirdFrom(1), everyThirdFrom(0)}, {}};
  for (unsigned n = 0; n < std::size(tables.thirds); ++n) {
    tables.thirds[n] = static_cast<std::uint8_t>(n % kLinesPerEntry);
  }
  return tables;
}();

}  // namespace records

// The wide loop keeps a record's end as the book has it, the CR and the LF
// it found there; endLine() writes the writer's line end. Every path writes
// the same bytes only while the two are the same.
static_assert(TextWriter::kLineEnd.size() == 2 && TextWriter::kLineEnd[0] == dos::kCr &&
                  TextWriter::kLineEnd[1] == dos::kLf,
              "a record ends with the CR LF that the wide loop copies from the book");

// Where an unfinished entry stands between two blocks, kept as values so
// that the builder over the next block goes on where the last one stopped.
struct EntryPlace {
  std::size_t line = 0;        // the entry's line that text now goes to
  std::size_t kept = 0;        // bytes of the entry not yet committed
  bool line_has_text = false;  // whether that line has text yet
};

struct RecordBuilder {
  // A column's line end becomes this, taken whole in a wide chunk or not.
  static constexpr char kJoiner = dos::kJoiner;

  char* out;
  // Where the current line's text starts, so that `out == column` says that
  // it has none yet, at no cost per byte copied. nullptr once the line has
  // text that began before what the builder looks back on: in an earlier
  // block, or before the last of a run of wide chunks.
  char* column;
  char* entry;  // where the unfinished entry starts
  // The entry's line that the text now copied belongs to. A size_t, since it
  // indexes the tables above in the wide loop.
  std::size_t line;

  // A builder that goes on at `place`, whose kept bytes stand at `start`.
  static RecordBuilder resuming(char* start, const EntryPlace& place) {
    char* out = start + place.kept;
    return {out, place.line_has_text ? nullptr : out, start, place.line};
  }

  // Where the unfinished entry stands, for the builder over the next block.
  EntryPlace place() const { return {line, static_cast<std::size_t>(out - entry), !lineIsEmpty()}; }

  void endLine() {
    if (line < kLinesPerEntry - 1) {
      if (lineIsEmpty()) *out++ = ' ';  // an empty line is one space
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
    if (line == kLinesPerEntry - 1 && !lineIsEmpty()) entry = column = out;
    return entry != start;
  }

  // A chunk of 64 bytes whose line ends are all CR LF: a first or second
  // line's CR LF is joined into a comma, the third line's is the record's own
  // and stays. Declined when a first or second line is empty, which needs a
  // space.
  template <typename Wide>
  [[gnu::always_inline]] bool joinCrLfChunk(const CrLfChunk& chunk, std::uint64_t& joins) {
    const std::uint64_t record_ends =
        Wide::deposit(records::kWide.record_ends[line], chunk.line_ends);
    joins = chunk.line_ends ^ record_ends;                   // the columns' line ends
    if ((joins & chunk.ends_two_before) != 0) return false;  // an empty column
    line = records::kWide.thirds[line + static_cast<unsigned>(std::popcount(chunk.line_ends))];
    return true;
  }

  // The chunk of joinCrLfChunk() was copied, up to `out`. The entry starts
  // past its last record end, if it had one. The chunk's bytes past that
  // were copied as they stand, but for one byte less for each column closed
  // since, which `line` counts.
  template <typename Wide>
  [[gnu::always_inline]] void tookCrLfChunk(std::uint64_t line_ends, std::uint64_t joins) {
    const std::uint64_t record_ends = line_ends ^ joins;
    if (record_ends == 0) return;
    constexpr std::ptrdiff_t kLastByte = scan::kWideChunkSize - 1;
    entry = out + (static_cast<std::ptrdiff_t>(scan::lastHit(record_ends) + line) - kLastByte);
  }

  // Ends a run of wide chunks, given the LFs of the last one it took (as
  // translateBlock()'s LineSink says). Past the last LF the chunk was copied
  // as it stands: the line's text starts there. A line with no line end in
  // that chunk has text, and the builder does not look further back for
  // where it starts.
  template <typename Wide>
  void endCrLfRun(std::uint64_t last_line_ends) {
    if (last_line_ends != 0) {
      column = out - std::countl_zero(last_line_ends);
    } else if (!lineIsEmpty()) {
      column = nullptr;
    }
  }
};

static_assert(LineSink<RecordBuilder>);

}  // namespace kavro
