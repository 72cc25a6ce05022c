// SPDX-License-Identifier: MIT
// EntryAssemblerFor<Shape>::convertEntries: the block loop over the book,
// and the way out to long entries, for records of any shape. Included where
// an assembler is made: entry_assembler.cpp makes the tool's own, tests make
// others.
#pragma once

#include <optional>

#include "convert/entry_assembler.h"
#include "convert/long_entry.h"
#include "convert/look_ahead.h"
#include "convert/record_builder.h"
#include "textio/block_translator.h"

namespace kavro {

template <const RecordShape& Shape>
ConvertResult EntryAssemblerFor<Shape>::convertEntries(TextReader& book, TextWriter& csv) {
  EntryState state;
  for (;;) {
    const FillStatus status = book.fill();
    if (status == FillStatus::kError) {
      return cutBackUnfinishedEntry(ConvertResult::kReadError, csv, state);
    }
    // The end: an entry still short of its last line is never committed.
    if (status == FillStatus::kEnd) return cutBackUnfinishedEntry(ConvertResult::kDone, csv, state);

    const RawBytes raw = book.waiting();
    const std::size_t more = kMaxOutputPerInputByte * raw.size();
    if (!state.streaming && state.place.kept + more > csv.capacity()) {
      if (std::optional<ConvertResult> ended =
              takeLongEntry(book, csv, path_, state, &lookAhead<Shape>))
        return *ended;
    }
    char* start = csv.reserve(state.place.kept, more);
    if (start == nullptr) return ConvertResult::kOutOfMemory;
    if (csv.failed()) return cutBackUnfinishedEntry(ConvertResult::kWriteError, csv, state);

    auto builder = RecordBuilder<Shape>::resuming(start, state.place);
    book.consume(translateBlock(path_, raw.begin, builder));
    // A whole entry ends streaming; its last line's rest streams on as records do.
    if (builder.entryIsWhole()) state.streaming = state.seen_ahead = false;
    csv.commit(static_cast<std::size_t>(builder.wholeEnd(start) - start));
    state.place = builder.place(start);
    if (state.streaming) commitStreamed(csv, state);
  }
}

}  // namespace kavro
