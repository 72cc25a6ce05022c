// SPDX-License-Identifier: MIT
// RecordBuilder: the LineSink that builds CSV records of one shape
// (record_shape.h) in place, in the CSV writer's buffer, as translateBlock()
// hands it the book's text.
//
// At each line end it closes a column (what an empty line becomes, then the
// joiner) or, after an entry's last line, the record (what an empty line
// becomes, then the record's end). Of a wide chunk it works out the edit
// that does the same to the chunk's line ends, and has the wide path's
// kernels copy the chunk so (scan/edit.h). It keeps where the unfinished
// entry starts and whether a record's end was written as it writes, chunk
// by chunk; where the current line's text starts, at the end of each run of
// wide chunks. The assembler commits whole records and carries the rest to
// the next block as an EntryPlace.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/invariant.h"
#include "convert/record_shape.h"
#include "scan/common.h"
#include "scan/edit.h"
#include "textio/block_translator.h"
#include "textio/line_ends.h"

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

// A wide chunk's line ends are its points (scan/edit.h): an LF with the CR
// before it, a pair, or an LF alone, which stands alone. Besides kAlone, a
// point's kind has kColumnKind for a column's line end, and kPadKind for a
// column padded with widePadOf()'s byte; any other line end closes a record.
inline constexpr unsigned kColumnKind = 2;
inline constexpr unsigned kPadKind = 1;
// The kinds a line end can be (a bit for each): a padded one is a column's.
inline constexpr unsigned kKindsThatStand = [] {
  unsigned kinds = 0;
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kind & kColumnKind) != 0 || (kind & kPadKind) == 0) kinds |= 1u << kind;
  }
  return kinds;
}();

// What each kind of line end becomes, for the wide loop's copyEditing(),
// LFs written as the joiner on the way where every LF stands alone.
template <const RecordShape& Shape>
constexpr scan::PointEdits pointEditsOf() {
  constexpr std::string_view kEnd = Shape.record_end;
  const char joiner = Shape.joiner;
  const char pad = widePadOf<Shape>();
  const int end_grows = static_cast<int>(kEnd.size()) - 2;  // a pair's two bytes become kEnd
  scan::PointEdits edits{};
  for (unsigned kind = 0; kind < 8; ++kind) {
    const int alone = (kind & scan::kAlone) != 0 ? 1 : 0;
    if ((kind & kColumnKind) == 0) {
      edits.of_kind[kind] = {kEnd[0], kEnd[kEnd.size() - 1], end_grows + alone};
    } else if ((kind & kPadKind) != 0) {
      edits.of_kind[kind] = {pad, joiner, alone};
    } else {
      edits.of_kind[kind] = {joiner, joiner, alone - 1};
    }
  }
  edits.every = dos::kLf;
  edits.becomes = joiner;
  return edits;
}

// The kinds (a bit for each) whose edit writes what their line end already
// is once copied: with kReplaceEvery, copied as kEdits.every becomes; such
// line ends need no point of their own.
constexpr unsigned kindsCopiedAsTheyBecome(const scan::PointEdits& edits, bool replace_every) {
  unsigned kinds = 0;
  for (unsigned kind = 0; kind < 8; ++kind) {
    const scan::PointEdit& edit = edits.of_kind[kind];
    const char lf = replace_every ? edits.becomes : dos::kLf;
    const bool same = (kind & scan::kAlone) != 0
                          ? edit.first == lf && edit.move == 0
                          : edit.first == dos::kCr && edit.second == lf && edit.move == 0;
    if (same) kinds |= 1u << kind;
  }
  return kinds;
}

// Whether each line end that is not a record's moves the rest of its chunk
// by one byte more when alone, and by one byte less when a column's merged
// pair: what editChunk() counts past a chunk's last record end.
constexpr bool movesAsCounted(const scan::PointEdits& edits) {
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kind & kColumnKind) == 0) continue;
    const int alone = (kind & scan::kAlone) != 0 ? 1 : 0;
    const int merged = (kind & kPadKind) == 0 ? 1 : 0;
    if (edits.of_kind[kind].move != alone - merged) return false;
  }
  return true;
}

// Whether an LF in the CSV is always the last byte of a record's end: no
// joiner, pad or other byte of the record end is one, and a line's text
// never holds one. The builder then finds where the entry starts in what a
// chunk wrote, by its last LF.
template <const RecordShape& Shape>
constexpr bool lfEndsRecordsAlone() {
  constexpr std::string_view kEnd = Shape.record_end;
  if (Shape.joiner == dos::kLf || kEnd.back() != dos::kLf) return false;
  if (kEnd.substr(0, kEnd.size() - 1).find(dos::kLf) != std::string_view::npos) return false;
  for (std::size_t line = 0; line < Shape.lines_per_entry; ++line) {
    if (Shape.empty_line_becomes[line].find(dos::kLf) != std::string_view::npos) return false;
  }
  return true;
}

// The record end is the wide path's CR LF, which copyPairs() keeps as it
// stands: CR LF chunks then need no point edits.
template <const RecordShape& Shape>
constexpr bool recordEndIsCrLf() {
  return Shape.record_end == dos::kLineEnd;
}

}  // namespace records

// `chosen` if `choose`, else `kept`, without a branch: whether a chunk ends a
// record goes both ways from chunk to chunk in a book of short entries.
inline char* pickWithoutBranch(bool choose, char* chosen, char* kept) {
  const std::uintptr_t keep = std::uintptr_t{0} - static_cast<std::uintptr_t>(!choose);
  return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(kept) & keep) |
                                 (reinterpret_cast<std::uintptr_t>(chosen) & ~keep));
}

// Where an unfinished entry stands between two blocks, kept as values so
// that the builder over the next block goes on where the last one stopped.
struct EntryPlace {
  std::size_t line = 0;        // the entry's line that text now goes to
  std::size_t kept = 0;        // bytes of the entry not yet committed
  bool line_has_text = false;  // whether that line has text yet
};

// What most of a block's lines are like, as the sample of its first bytes
// shows (blockLinesOf()): the builder takes its wide chunks the way that
// seldom goes both ways on such lines. Short lines: most chunks end a
// record, so where the entry starts is stored into one of two slots; with
// empty lines among them, chunks with pads and without are copied alike.
// Long lines: few chunks end a record, and a branch is taken when one does.
enum class BlockLines { kShort, kShortAndEmpty, kLong };

template <const RecordShape& Shape, BlockLines kLines = BlockLines::kShort>
struct RecordBuilder {
  static_assert(records::checkShape<Shape>());
  static constexpr std::size_t kLastLine = records::lastLine(Shape);
  static constexpr records::WideTables<Shape> kWide = records::wideTablesOf<Shape>();
  static constexpr records::EndSet kPaddedSet =
      records::endSetOf<Shape>([](std::size_t line) { return records::padsWide<Shape>(line); });
  static constexpr records::EndSet kDeclinedSet = records::endSetOf<Shape>(
      [](std::size_t line) { return records::declinedWhenEmpty<Shape>(line); });

  // What a CR LF chunk's columns become in copyPairs(): a column's CR LF the
  // joiner, a padded one the pad and the joiner.
  static constexpr scan::PairEdit kPairs{dos::kCr, dos::kLf, Shape.joiner,
                                         records::widePadOf<Shape>()};
  static_assert(scan::pairBytesCanBeTold(kPairs));
  // What every kind of line end becomes in copyEditing().
  static constexpr scan::PointEdits kPoints = records::pointEditsOf<Shape>();
  static_assert(records::movesAsCounted(kPoints),
                "editChunk() counts the bytes after a record end so");

  char* out;
  // Past the last record's end written, where the unfinished entry starts;
  // nullptr while the builder has written none. This is the flag that says
  // a record's end was written.
  char* entry;
  // Where the builder began writing, the first byte it may look back on.
  char* begin;
  // Where the last wide chunk that ended a record ends in the CSV, for a
  // shape whose LFs end records alone: chunk_ends[1], nullptr if none did.
  // endBlock() finds the entry's start in what it wrote, unless a record
  // ended after it the narrow way. In a block of short lines, a chunk that
  // ends no record writes chunk_ends[0].
  char* chunk_ends[2];
  // Where the current line's text starts, so that `out == column` says that
  // it has none yet, at no cost per byte copied. nullptr once the line has
  // text that began before what the builder looks back on: in an earlier
  // block, or before the last chunk of a run of wide chunks.
  char* column;
  // The entry's line that the text now copied belongs to. A size_t, since it
  // indexes the tables above in the wide loop.
  std::size_t line;

  // A builder that goes on at `place`, whose kept bytes stand at `start`.
  static RecordBuilder resuming(char* start, const EntryPlace& place) {
    char* out = start + place.kept;
    return {out,       nullptr, start, {nullptr, nullptr}, place.line_has_text ? nullptr : out,
            place.line};
  }

  // Settles where the entry starts once the block is translated: past the
  // last record end of the last wide chunk that ended one, found by its LF,
  // unless the narrow way ended a record after that chunk (a record it ends
  // after a wide chunk stands past that chunk's end, less the CR it took
  // back).
  void endBlock() {
    if constexpr (kFindsEntryByLf) {
      if (chunk_ends[1] != nullptr && (entry == nullptr || entry < chunk_ends[1])) {
        entry = afterLastLf(chunk_ends[1]);
      }
      chunk_ends[1] = nullptr;
    }
    KAVRO2CSV_INVARIANT(!recordEnded() || endsARecord(entry));
  }

  // Whether a record's end was written since the builder began, once
  // endBlock() settled it.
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
      *out++ = Shape.joiner;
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

  // A wide chunk, copied with its line ends made what endLine() makes them:
  // a column's the joiner, or, ending an empty line padded with
  // widePadOf()'s byte, that byte and the joiner; the last line's the
  // record's end. Declined when a line that writes something else when empty
  // ends empty in it. The entry then starts past the chunk's last record
  // end, if it has one: the bytes after it are copied as they stand, but for
  // what the edits of the line ends after it add or take away.
  template <typename Wide, WideLineEnds kEnds>
  [[gnu::always_inline]] bool editChunk(const WideChunk& chunk) {
    const std::uint64_t lfs = chunk.line_ends;
    // Most chunks of long lines hold no line end: copied as they stand.
    if (kLines == BlockLines::kLong && lfs == 0) {
      out = Wide::copy(out, chunk.bytes);
      return true;
    }
    const std::uint64_t record_ends = Wide::deposit(kWide.record_ends[line], lfs);
    const std::uint64_t columns = lfs ^ record_ends;  // the columns' line ends
    // Of the line ends that a set holds, those that end an empty line.
    const std::uint64_t empty = chunk.empty_ends;
    const std::uint64_t declined =
        endsIn<Wide, kDeclinedSet>(kWide.declined_ends, lfs, record_ends, columns);
    if ((declined & empty) != 0) return false;
    const std::uint64_t pads =
        endsIn<Wide, kPaddedSet>(kWide.padded_ends, lfs, record_ends, columns) & empty;
    line = kWide.line_after[line + static_cast<unsigned>(std::popcount(lfs))];
    KAVRO2CSV_INVARIANT(line < Shape.lines_per_entry);
    if constexpr (kEnds == WideLineEnds::kCrLf && records::recordEndIsCrLf<Shape>()) {
      // Past the last record end, the chunk was copied as it stands but for
      // the CR of each column's merged pair after it.
      if (kLines != BlockLines::kShortAndEmpty && pads == 0) [[likely]] {
        out = Wide::template copyPairs<kPairs>(out, chunk.bytes, columns, 0);
        // Without pads, every line end after the last record end is a
        // column's merged pair: `line` of them.
        keepEntry(record_ends != 0, [&] {
          return std::countl_zero(record_ends | 1) - static_cast<std::ptrdiff_t>(line);
        });
      } else {
        const std::uint64_t merged = columns & ~pads;
        out = Wide::template copyPairs<kPairs>(out, chunk.bytes, merged, pads);
        keepEntry(record_ends != 0, [&] {
          const std::size_t last_end = scan::lastHit(record_ends | 1);
          return static_cast<std::ptrdiff_t>(scan::kWideChunkSize - 1 - last_end) -
                 std::popcount(merged >> last_end);
        });
      }
    } else {
      // The chunk's line ends as points, by their kinds.
      const scan::PointsOfChunk ends{lfs, chunk.lone, columns, pads};
      if constexpr (kEnds == WideLineEnds::kAllAlone) {
        out = copyAlone<Wide>(chunk.bytes, ends);
      } else {
        out = copyEditing<Wide, false>(chunk.bytes, ends);
      }
      // Past the last record end, each line end alone adds a byte and each
      // column's merged pair takes one away (movesAsCounted()).
      keepEntry(record_ends != 0, [&] {
        const std::size_t last_end = scan::lastHit(record_ends | 1);
        const std::uint64_t merged = columns & ~pads;
        return static_cast<std::ptrdiff_t>(scan::kWideChunkSize - 1 - last_end) -
               std::popcount(merged >> last_end) + std::popcount(chunk.lone >> last_end >> 1);
      });
    }
    KAVRO2CSV_INVARIANT(kFindsEntryByLf || !recordEnded() || endsARecord(entry));
    return true;
  }

  // Ends a run of wide chunks, given the LFs of the last one it took (as
  // translateBlock()'s LineSink says). Past the last LF the chunk was copied
  // as it stands: the line's text starts there. Without one, the line has
  // text (the run took a chunk without a line end, or none, and the line had
  // text), and the builder does not look further back for where it starts.
  template <typename Wide>
  [[gnu::always_inline]] void endRun(std::uint64_t last_line_ends) {
    column = last_line_ends != 0 ? out - (scan::kWideChunkSize - 1 - scan::lastHit(last_line_ends))
                                 : nullptr;
  }

 private:
  static constexpr bool kFindsEntryByLf = records::lfEndsRecordsAlone<Shape>();

  // Past the last LF before `chunk_end`, the end in the CSV of a wide chunk
  // that ended a record: that LF is the chunk's last record end, since no
  // other byte of the CSV is an LF, and it stands among the at most twice
  // 64 bytes the chunk wrote.
  char* afterLastLf(char* chunk_end) const {
    char* const from =
        chunk_end - std::min<std::ptrdiff_t>(chunk_end - begin, 2 * scan::kWideChunkSize);
    char* at = chunk_end;
    while (at > from && at[-1] != dos::kLf) --at;
    KAVRO2CSV_INVARIANT(at > from);
    return at;
  }

  // The entry starts back() bytes before `out` if the chunk just copied
  // ended a record, kept as kLines says; for a shape whose LFs end records
  // alone, back() is not asked. Worked out as an address, not a pointer,
  // since for a chunk that ends none it may stand before the buffer.
  template <typename Back>
  [[gnu::always_inline]] void keepEntry(bool ended_a_record, Back back) {
    if constexpr (kFindsEntryByLf) {
      // Only the chunk is kept: endBlock() finds the LF in what it wrote.
      if constexpr (kLines != BlockLines::kLong) {
        chunk_ends[ended_a_record] = out;
      } else if (ended_a_record) {
        chunk_ends[1] = out;
      }
      return;
    }
    char* const after_record = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(out) -
                                                       static_cast<std::uintptr_t>(back()));
    if constexpr (kLines != BlockLines::kLong) {
      entry = pickWithoutBranch(ended_a_record, after_record, entry);
    } else if (ended_a_record) {
      entry = after_record;
    }
  }

  // The chunk at `bytes` copied to `out` by copyEditing(), each line end a
  // point unless it is copied as it becomes.
  template <typename Wide, bool kReplaceEvery>
  [[gnu::always_inline]] char* copyEditing(const char* bytes,
                                           const scan::PointsOfChunk& ends) const {
    constexpr unsigned kCopied =
        records::kindsCopiedAsTheyBecome(kPoints, kReplaceEvery) & records::kKindsThatStand;
    const scan::PointsOfChunk points{ends.points & ~scan::pointsOfKinds<kCopied>(ends), ends.alone,
                                     ends.kind_2, ends.kind_1};
    return Wide::template copyEditing<kPoints, kReplaceEvery>(out, bytes, points);
  }

  // A chunk whose line ends all stand alone, copied by the kernels'
  // copyAlone() where they have it: a record's end, a column's or a padded
  // column's, the last only where pads are.
  template <typename Wide>
  [[gnu::always_inline]] char* copyAlone(const char* bytes, const scan::PointsOfChunk& ends) const {
    constexpr unsigned kEnds = 1u << scan::kAlone | 1u << (scan::kAlone | records::kColumnKind);
    constexpr unsigned kPadded = 1u << (scan::kAlone | records::kColumnKind | records::kPadKind);
    if constexpr (requires { &Wide::template copyAlone<kPoints, kEnds>; }) {
      const scan::PointsOfChunk points{ends.points, ends.points, ends.kind_2, ends.kind_1};
      // kind_1: the padded columns' line ends.
      if (kLines != BlockLines::kShortAndEmpty && ends.kind_1 == 0) [[likely]] {
        return Wide::template copyAlone<kPoints, kEnds>(out, bytes, points);
      }
      return Wide::template copyAlone<kPoints, kEnds | kPadded>(out, bytes, points);
    } else {
      return copyEditing<Wide, true>(bytes, ends);
    }
  }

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

static_assert(LineSink<RecordBuilder<kRecordShape, BlockLines::kShort>>);
static_assert(LineSink<RecordBuilder<kRecordShape, BlockLines::kShortAndEmpty>>);
static_assert(LineSink<RecordBuilder<kRecordShape, BlockLines::kLong>>);

namespace records {

// What most of the lines of a block are like, by a sample of its first 2 KiB:
// long where fewer than a record end a wide chunk in four is seen, and short
// and empty where an empty line a chunk in twelve is.
template <const RecordShape& Shape>
BlockLines blockLinesOf(ScanPath path, const char* block, std::size_t size) {
  // The narrow paths take no wide chunk: any way does, and none is sampled.
  if (path != ScanPath::kAvx512 && path != ScanPath::kAvx2) return BlockLines::kShort;
  const std::size_t sampled = std::min<std::size_t>(size, 2048);
  const line_ends::LineSample sample = sampleLines(path, block, block + sampled);
  const std::size_t chunks = sampled / scan::kWideChunkSize;
  if (4 * sample.line_ends < Shape.lines_per_entry * chunks) return BlockLines::kLong;
  return 12 * sample.empty_lines >= chunks ? BlockLines::kShortAndEmpty : BlockLines::kShort;
}

}  // namespace records

}  // namespace kavro
