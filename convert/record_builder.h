// SPDX-License-Identifier: MIT
// RecordBuilder: the LineSink that builds CSV records of one shape
// (record_shape.h) in place, in the CSV writer's buffer, as translateBlock()
// hands it the book's text.
//
// At each line end it closes a column (what an empty line becomes, then the
// joiner) or, after an entry's last line, the record (what an empty line
// becomes, then the record's end). It keeps where the unfinished entry
// starts, whether the current line has text, and whether a record's end was
// written, as it writes, in narrow and wide chunks alike: nothing reads the
// book again to learn where it stands. The assembler commits whole records
// and carries the rest to the next block as an EntryPlace.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "convert/record_shape.h"
#include "scan/common.h"
#include "textio/block_translator.h"

namespace kavro {

namespace records {

// What the wide loop looks up for each chunk, in one table so that one
// register holds where it is. Indexed by the entry's line at the chunk's
// start; bit k stands for the chunk's k-th line end, counted in order, which
// ends the entry's line (line + k) % lines_per_entry.
template <const RecordShape& Shape>
struct WideTables {
  // The line ends that close records.
  std::uint64_t record_ends[Shape.lines_per_entry];
  // The line ends of lines that write something when empty: a chunk where
  // one of them ends an empty line is declined.
  std::uint64_t padded_ends[Shape.lines_per_entry];
  // The entry's line after n more line ends, for every n a chunk can add.
  std::uint8_t line_after[Shape.lines_per_entry + scan::kWideChunkSize];
};

template <const RecordShape& Shape>
constexpr WideTables<Shape> wideTablesOf() {
  constexpr std::size_t kLines = Shape.lines_per_entry;
  WideTables<Shape> tables{};
  for (std::size_t line = 0; line < kLines; ++line) {
    for (std::size_t k = 0; k < scan::kWideChunkSize; ++k) {
      const std::size_t ended = (line + k) % kLines;
      if (ended == lastLine(Shape)) tables.record_ends[line] |= std::uint64_t{1} << k;
      if (!Shape.empty_line_becomes[ended].empty()) {
        tables.padded_ends[line] |= std::uint64_t{1} << k;
      }
    }
  }
  for (std::size_t n = 0; n < std::size(tables.line_after); ++n) {
    tables.line_after[n] = static_cast<std::uint8_t>(n % kLines);
  }
  return tables;
}

// Which line ends of a wide chunk write something when their line is empty,
// so that the chunk is declined if one ends an empty line: none, every one,
// the columns' (those that are joined), or some other set, looked up.
enum class Padded { kNone, kEvery, kColumns, kLookedUp };

template <const RecordShape& Shape>
constexpr Padded paddedOf() {
  bool none = true;
  bool every = true;
  bool columns = true;
  for (std::size_t line = 0; line < Shape.lines_per_entry; ++line) {
    const bool padded = !Shape.empty_line_becomes[line].empty();
    none = none && !padded;
    every = every && padded;
    columns = columns && padded == (line != lastLine(Shape));
  }
  return none      ? Padded::kNone
         : every   ? Padded::kEvery
         : columns ? Padded::kColumns
                   : Padded::kLookedUp;
}

// Whether every column but the last becomes the same when empty, so that
// the narrow loop writes it as a constant.
template <const RecordShape& Shape>
constexpr bool columnsPadAlike() {
  for (std::size_t line = 1; line < lastLine(Shape); ++line) {
    if (Shape.empty_line_becomes[line] != Shape.empty_line_becomes[0]) return false;
  }
  return true;
}

}  // namespace records

// Where an unfinished entry stands between two blocks, kept as values so
// that the builder over the next block goes on where the last one stopped.
struct EntryPlace {
  std::size_t line = 0;        // the entry's line that text now goes to
  std::size_t kept = 0;        // bytes of the entry not yet committed
  bool line_has_text = false;  // whether that line has text yet
};

template <const RecordShape& Shape>
struct RecordBuilder {
  static_assert(records::checkShape<Shape>());
  static constexpr std::size_t kLastLine = records::lastLine(Shape);
  static constexpr records::WideTables<Shape> kWide = records::wideTablesOf<Shape>();
  static constexpr records::Padded kPadded = records::paddedOf<Shape>();

  // A column's line end becomes this, taken whole in a wide chunk or not.
  static constexpr char kJoiner = Shape.joiner;

  char* out;
  // Past the last record's end written, where the unfinished entry starts;
  // nullptr while the builder has written none. This is the flag that says
  // a record's end was written: it is set there and nowhere else, and costs
  // the loops no register of its own.
  char* entry;
  // Where the current line's text starts, so that `out == column` says that
  // it has none yet, at no cost per byte copied. nullptr once the line has
  // text that began before what the builder looks back on: in an earlier
  // block, or before the last of a run of wide chunks.
  char* column;
  // The entry's line that the text now copied belongs to. A size_t, since it
  // indexes the tables above in the wide loop.
  std::size_t line;

  // A builder that goes on at `place`, whose kept bytes stand at `start`.
  static RecordBuilder resuming(char* start, const EntryPlace& place) {
    char* out = start + place.kept;
    return {out, nullptr, place.line_has_text ? nullptr : out, place.line};
  }

  // Whether a record's end was written since the builder began.
  bool recordEnded() const { return entry != nullptr; }

  // The one rule of when an entry is whole: its record's end was written, or
  // its last line has text, whatever follows being that line's.
  bool entryIsWhole() const { return recordEnded() || lastLineHasBegun(); }

  // The end of what is whole, for a builder that began at `start`: past the
  // last record's end, or past the text so far of a last line begun, which
  // goes on as records do.
  char* wholeEnd(char* start) const {
    if (lastLineHasBegun()) return out;
    return recordEnded() ? entry : start;
  }

  // Where the unfinished entry stands, for the builder over the next block.
  EntryPlace place(char* start) const {
    return {line, static_cast<std::size_t>(out - wholeEnd(start)), !lineIsEmpty()};
  }

  void endLine() {
    if (line + 1 < Shape.lines_per_entry) {  // a column
      padIfEmpty(columnPad());
      *out++ = kJoiner;
      ++line;
    } else {
      padIfEmpty(Shape.empty_line_becomes[kLastLine]);
      put(Shape.record_end);
      entry = out;
      line = 0;
    }
    column = out;
  }

  bool lineIsEmpty() const { return out == column; }

  // A chunk of 64 bytes whose line ends are all CR LF: a column's CR LF is
  // joined into the joiner, the last line's is the record's own and stays.
  // Declined when a line that writes something when empty ends empty in it.
  template <typename Wide>
  [[gnu::always_inline]] bool joinCrLfChunk(const CrLfChunk& chunk, std::uint64_t& joins) {
    const std::uint64_t record_ends = Wide::deposit(kWide.record_ends[line], chunk.line_ends);
    joins = chunk.line_ends ^ record_ends;  // the columns' line ends
    if ((paddedEnds<Wide>(chunk.line_ends, joins) & chunk.ends_two_before) != 0) return false;
    line = kWide.line_after[line + static_cast<unsigned>(std::popcount(chunk.line_ends))];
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

 private:
  bool lastLineHasBegun() const { return line == kLastLine && !lineIsEmpty(); }

  // What the current column becomes when empty: a constant when all columns
  // agree.
  std::string_view columnPad() const {
    if constexpr (records::columnsPadAlike<Shape>()) {
      return Shape.empty_line_becomes[0];
    } else {
      return Shape.empty_line_becomes[line];
    }
  }

  [[gnu::always_inline]] void padIfEmpty(std::string_view pad) {
    if (!pad.empty() && lineIsEmpty()) put(pad);
  }

  [[gnu::always_inline]] void put(std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
  }

  // The line ends of `line_ends` whose lines write something when empty.
  template <typename Wide>
  [[gnu::always_inline]] std::uint64_t paddedEnds(std::uint64_t line_ends,
                                                  std::uint64_t joins) const {
    if constexpr (kPadded == records::Padded::kNone) {
      return 0;
    } else if constexpr (kPadded == records::Padded::kEvery) {
      return line_ends;
    } else if constexpr (kPadded == records::Padded::kColumns) {
      return joins;
    } else {
      return Wide::deposit(kWide.padded_ends[line], line_ends);
    }
  }
};

static_assert(LineSink<RecordBuilder<kRecordShape>>);

}  // namespace kavro
