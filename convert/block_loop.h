// SPDX-License-Identifier: MIT
// EntryAssemblerFor<Shape>::convertEntries: the block loop over the book,
// and the way out to long entries, for records of any shape. Included where
// an assembler is made: entry_assembler.cpp makes the tool's own, tests make
// others.
#pragma once

#include <optional>

#include "base/invariant.h"
#include "convert/entry_assembler.h"
#include "convert/long_entry.h"
#include "convert/look_ahead.h"
#include "convert/record_builder.h"
#include "textio/block_translator.h"

namespace kavro {

template <const RecordShape& Shape>
ConvertResult EntryAssemblerFor<Shape>::convertEntries(TextReader& book, TextWriter& csv) {
  UnfinishedEntry entry;
  for (;;) {
    const FillStatus status = book.fill();
    if (status == FillStatus::kError) return entry.end(ConvertResult::kReadError, csv);
    // The end: an entry still short of its last line is never committed.
    if (status == FillStatus::kEnd) return entry.end(ConvertResult::kDone, csv);

    const RawBytes raw = book.waiting();
    const std::size_t more = kMaxOutputPerInputByte * raw.size();
    if (std::optional<ConvertResult> ended =
            entry.makeRoom(book, csv, path_, more, &lookAhead<Shape>)) {
      return *ended;
    }
    char* start = csv.reserve(entry.place().kept, more);
    if (start == nullptr) return ConvertResult::kOutOfMemory;
    if (csv.failed()) return entry.end(ConvertResult::kWriteError, csv);

    const std::size_t kept = entry.place().kept;
    const auto translate = [&]<BlockLines kLines>() {
      auto builder = RecordBuilder<Shape, kLines>::resuming(start, entry.place());
      // Blocks are sampled on the wide paths alone (blockLinesOf()): the
      // narrow paths take every block the one way.
      const char* stop = kLines == BlockLines::kShort
                             ? translateBlock(path_, raw.begin, builder)
                             : translateWideBlock(path_, raw.begin, builder);
      builder.endBlock();
      // The scan stopped within the block, at its sentinel or a Ctrl-Z, and
      // wrote within the room reserved; the unfinished entry starts within
      // what it wrote, after what is whole.
      KAVRO2CSV_INVARIANT(stop >= raw.begin && stop <= raw.end);
      KAVRO2CSV_INVARIANT(builder.out >= start + kept && builder.out <= start + kept + more);
      KAVRO2CSV_INVARIANT(builder.wholeEnd(start) >= start &&
                          builder.wholeEnd(start) <= builder.out);
      book.consume(stop);
      const bool became_whole = builder.entryIsWhole();
      csv.commit(static_cast<std::size_t>(builder.wholeEnd(start) - start));
      entry.carryOn(csv, builder.place(start), became_whole);
    };
    switch (records::blockLinesOf<Shape>(path_, raw.begin, raw.size())) {
      case BlockLines::kShort:
        translate.template operator()<BlockLines::kShort>();
        break;
      case BlockLines::kShortAndEmpty:
        translate.template operator()<BlockLines::kShortAndEmpty>();
        break;
      case BlockLines::kLong:
        translate.template operator()<BlockLines::kLong>();
        break;
    }
  }
}

}  // namespace kavro
