// SPDX-License-Identifier: MIT
// RecordBuilder: the LineSink that builds CSV records of one shape
// (record_shape.h) in place, in the CSV writer's buffer, as translateBlock()
// hands it the book's text.
//
// At each line end it closes a column (what an empty line becomes, then the
// joiner) or, after an entry's last line, the record (what an empty line
// becomes, then the record's end). It keeps where the unfinished entry
// starts, whether the current line has text, and whether a record's end was
// written, as it writes. Where the entry starts is the one thing a run of
// wide chunks leaves to its end: the run then finds the last record end
// again in the last bytes it took, which costs less than keeping it chunk by
// chunk. The assembler commits whole records and carries the rest to the
// next block as an EntryPlace.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/invariant.h"
#include "convert/record_shape.h"
#include "scan/common.h"
#include "textio/block_translator.h"

namespace kavro {

namespace records {

// The byte to which the wide loop turns the CR of an empty line that
// writes one byte when empty: the first such column's. Lines padded with
// another byte, or with more than one, are the narrow loop's when empty.
template <const RecordShape& Shape>
constexpr char widePadOf() {
  for (std::size_t line = 0; line < lastLine(Shape); ++line) {
    if (Shape.empty_line_becomes[line].size() == 1) return Shape.empty_line_becomes[line][0];
  }
  return ' ';  // no column writes one byte: the pad is never written
}

// Whether the wide loop writes an empty line `line` by turning its CR LF
// into the pad and the joiner: a column padded with widePadOf()'s byte.
template <const RecordShape& Shape>
constexpr bool padsWide(std::size_t line) {
  return line != lastLine(Shape) && Shape.empty_line_becomes[line].size() == 1 &&
         Shape.empty_line_becomes[line][0] == widePadOf<Shape>();
}

// Whether a wide chunk where line `line` ends empty is declined: the line
// writes something when empty that its CR LF cannot become in place.
template <const RecordShape& Shape>
constexpr bool declinedWhenEmpty(std::size_t line) {
  return !Shape.empty_line_becomes[line].empty() && !padsWide<Shape>(line);
}

// What the wide loop looks up for each chunk, in one table so that one
// register holds where it is. Indexed by the entry's line at the chunk's
// start; bit k stands for the chunk's k-th line end, counted in order, which
// ends the entry's line (line + k) % lines_per_entry.
template <const RecordShape& Shape>
struct WideTables {
  // The line ends that close records.
  std::uint64_t record_ends[Shape.lines_per_entry];
  // The line ends of lines that padsWide(): padded when their line is empty.
  std::uint64_t padded_ends[Shape.lines_per_entry];
  // The line ends of lines that are declinedWhenEmpty().
  std::uint64_t declined_ends[Shape.lines_per_entry];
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
      const std::uint64_t bit = std::uint64_t{1} << k;
      if (ended == lastLine(Shape)) tables.record_ends[line] |= bit;
      if (padsWide<Shape>(ended)) tables.padded_ends[line] |= bit;
      if (declinedWhenEmpty<Shape>(ended)) tables.declined_ends[line] |= bit;
    }
  }
  for (std::size_t n = 0; n < std::size(tables.line_after); ++n) {
    tables.line_after[n] = static_cast<std::uint8_t>(n % kLines);
  }
  return tables;
}

// Which of a wide chunk's line ends a set of lines holds, by the cheapest
// means its lines allow: none, those that close records, the columns', every
// one, or some other set, looked up and deposited.
enum class EndSet { kNone, kRecords, kColumns, kEvery, kLookedUp };

template <const RecordShape& Shape, typename InSet>
constexpr EndSet endSetOf(InSet in_set) {
  bool none = true;
  bool every = true;
  bool records = true;
  bool columns = true;
  for (std::size_t line = 0; line < Shape.lines_per_entry; ++line) {
    const bool in = in_set(line);
    none = none && !in;
    every = every && in;
    records = records && in == (line == lastLine(Shape));
    columns = columns && in == (line != lastLine(Shape));
  }
  return none      ? EndSet::kNone
         : every   ? EndSet::kEvery
         : records ? EndSet::kRecords
         : columns ? EndSet::kColumns
                   : EndSet::kLookedUp;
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
  static constexpr records::EndSet kPaddedSet =
      records::endSetOf<Shape>([](std::size_t line) { return records::padsWide<Shape>(line); });
  static constexpr records::EndSet kDeclinedSet = records::endSetOf<Shape>(
      [](std::size_t line) { return records::declinedWhenEmpty<Shape>(line); });

  // A column's line end becomes this, taken whole in a wide chunk or not.
  static constexpr char kJoiner = Shape.joiner;
  // The CR of an empty column that the wide loop pads becomes this.
  static constexpr char kPad = records::widePadOf<Shape>();

  char* out;
  // Past the last record's end written, where the unfinished entry starts;
  // nullptr while the builder has written none. This is the flag that says
  // a record's end was written, and costs the loops no register of its own:
  // it is set where one is written, but in a run of wide chunks, where it is
  // set when the run ends or takes a chunk with pads.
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

  // A chunk of 64 bytes whose line ends are CR LF or an LF alone: a
  // column's becomes the joiner, or, ending an empty line padded with kPad,
  // kPad and the joiner; the last line's is the record's own, CR LF (the
  // translator writes the CR before an LF alone). Declined when
  // a line that writes something else when empty ends empty in it.
  template <typename Wide>
  [[gnu::always_inline]] bool joinCrLfChunk(const CrLfChunk& chunk, CrLfEdit& edit) {
    const std::uint64_t lfs = chunk.line_ends;
    const std::uint64_t record_ends = Wide::deposit(kWide.record_ends[line], lfs);
    const std::uint64_t columns = lfs ^ record_ends;  // the columns' line ends
    // Of the line ends that a set holds, those that end an empty line.
    const std::uint64_t empty = chunk.empty_ends;
    const std::uint64_t declined =
        endsIn<Wide, kDeclinedSet>(kWide.declined_ends, lfs, record_ends, columns);
    if ((declined & empty) != 0) return false;
    edit.columns = columns;
    edit.pads = endsIn<Wide, kPaddedSet>(kWide.padded_ends, lfs, record_ends, columns) & empty;
    edit.kept = record_ends;
    line = kWide.line_after[line + static_cast<unsigned>(std::popcount(lfs))];
    KAVRO2CSV_INVARIANT(line < Shape.lines_per_entry);
    return true;
  }

  // A chunk of joinCrLfChunk() with pads or LFs alone was copied, up to
  // `out`, and `records_before` are the record ends of the chunks taken
  // since the last with either. The entry starts past this chunk's last
  // record end, if it had one: the bytes after that end were copied as they
  // stand, but for one byte less for each column among them with a CR LF not
  // padded, and one more for each LF alone padded or ending a record. If it
  // had none, a record that ended in a chunk before it is found again from
  // where this chunk began, by the same reckoning as at a run's end, since
  // such chunks must not come between the record end found again and where
  // the search starts.
  template <typename Wide>
  [[gnu::always_inline]] void tookCrLfChunk(const CrLfChunk& chunk, const CrLfEdit& edit,
                                            std::uint64_t records_before) {
    const std::uint64_t record_ends = edit.kept;
    const std::uint64_t joined = (edit.columns ^ edit.pads) & ~chunk.lone;
    const std::uint64_t widened = (record_ends | edit.pads) & chunk.lone;
    if (record_ends != 0) {
      const std::size_t last_end = scan::lastHit(record_ends);
      entry = out - (scan::kWideChunkSize - 1 - last_end) + std::popcount(joined >> last_end) -
              std::popcount(widened >> last_end >> 1);
    } else if (records_before != 0) {
      // No record end here: the chunk began `popcount` lines back, at the
      // `out` it was copied to.
      const std::size_t line_before =
          line - static_cast<std::size_t>(std::popcount(chunk.line_ends));
      char* const out_before =
          out - (scan::kWideChunkSize - std::popcount(joined) + std::popcount(widened));
      entry = out_before - afterLastRecordEnd<Wide>(chunk.bytes, line_before);
    }
    KAVRO2CSV_INVARIANT(!recordEnded() || endsARecord(entry));
  }

  // Ends a run of wide chunks that ended before `end` in the book, given the
  // LFs of the last one it took and the record ends of those it took since
  // the last with pads (as translateBlock()'s LineSink says).
  //
  // If a record ended in one of those, the last such end is the LF that
  // `line` LFs follow, all of them columns', joined: it is found again in
  // the book, going back from `end`, most often in the last chunk. Past the
  // last LF the chunk was copied as it stands: the line's text starts there.
  // A line with no line end in that chunk has text, and the builder does not
  // look further back for where it starts.
  template <typename Wide>
  [[gnu::always_inline]] void endCrLfRun(const char* end, std::uint64_t last_line_ends,
                                         std::uint64_t records_since) {
    if (records_since != 0) entry = out - afterLastRecordEnd<Wide>(end, line);
    // What the wide loop handed over: the record end found again is one
    // written, and the current line starts after it.
    KAVRO2CSV_INVARIANT(!recordEnded() || endsARecord(entry));
    if (last_line_ends != 0) {
      column = out - (scan::kWideChunkSize - 1 - scan::lastHit(last_line_ends));
    } else if (!lineIsEmpty()) {
      column = nullptr;
    }
  }

 private:
  // Whether `at`, within what was written, follows a record's end.
  bool endsARecord(const char* at) const {
    constexpr std::string_view kEnd = Shape.record_end;
    return at <= out && std::string_view(at - kEnd.size(), kEnd.size()) == kEnd;
  }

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

  // How many bytes were written for the book's bytes after the last record
  // end before `end`, which lies in a chunk of this run taken without pads
  // or LFs alone, with only such chunks after it, and which `lines` LFs follow before
  // `end`: those bytes, less one for each of those LFs, columns' joined.
  template <typename Wide>
  [[gnu::always_inline]] static std::size_t afterLastRecordEnd(const char* end, std::size_t lines) {
    std::size_t wanted = lines + 1;  // the LF wanted, counted back from `end`
    for (const char* chunk = end - scan::kWideChunkSize;; chunk -= scan::kWideChunkSize) {
      const std::uint64_t lfs = Wide::classify(chunk, dos::kLf, dos::kCr, dos::kCtrlZ).first;
      const auto found = static_cast<std::size_t>(std::popcount(lfs));
      if (found >= wanted) {
        const std::uint64_t record_end = Wide::deposit(std::uint64_t{1} << (found - wanted), lfs);
        const std::size_t at = static_cast<std::size_t>(std::countr_zero(record_end));
        return static_cast<std::size_t>(end - (chunk + at + 1)) - lines;
      }
      wanted -= found;
    }
  }

  // The line ends of a chunk that a set of lines (EndSet) holds, given the
  // chunk's line ends, those that close records and the columns': some of
  // the chunk's line ends, whatever the set.
  template <typename Wide, records::EndSet kSet>
  [[gnu::always_inline]] std::uint64_t endsIn(const std::uint64_t (&table)[Shape.lines_per_entry],
                                              std::uint64_t lfs, std::uint64_t record_ends,
                                              std::uint64_t columns) const {
    if constexpr (kSet == records::EndSet::kNone) {
      return 0;
    } else if constexpr (kSet == records::EndSet::kRecords) {
      return record_ends;
    } else if constexpr (kSet == records::EndSet::kColumns) {
      return columns;
    } else if constexpr (kSet == records::EndSet::kEvery) {
      return lfs;
    } else {
      return Wide::deposit(table[line], lfs);
    }
  }
};

static_assert(LineSink<RecordBuilder<kRecordShape>>);

}  // namespace kavro
