// SPDX-License-Identifier: MIT
// EntryAssembler: the block loop over the book, and the way out to long
// entries.
#include "convert/entry_assembler.h"

#include <optional>

#include "convert/long_entry.h"
#include "convert/record_builder.h"
#include "textio/block_translator.h"

namespace kavro {

ConvertResult EntryAssembler::convertEntries(TextReader& book, TextWriter& csv) {
  EntryState state;
  for (;;) {
    const FillStatus status = book.fill();
    if (status == FillStatus::kError) {
      return cutBackUnfinishedEntry(ConvertResult::kReadError, csv, state);
    }
    // The end: an entry still short of its third line is never committed.
    if (status == FillStatus::kEnd) return cutBackUnfinishedEntry(ConvertResult::kDone, csv, state);

    const RawBytes raw = book.waiting();
    const std::size_t more = kMaxOutputPerInputByte * raw.size();
    if (!state.streaming && state.place.kept + more > csv.capacity()) {
      if (std::optional<ConvertResult> ended = takeLongEntry(book, csv, path_, state))
        return *ended;
    }
    char* start = csv.reserve(state.place.kept, more);
    if (start == nullptr) return ConvertResult::kOutOfMemory;
    if (csv.failed()) return cutBackUnfinishedEntry(ConvertResult::kWriteError, csv, state);

    RecordBuilder builder = RecordBuilder::resuming(start, state.place);
    book.consume(translateBlock(path_, raw.begin, builder));
    // A whole entry ends streaming; its third line's rest streams on as records do.
    if (builder.settleWholeEntry(start)) state.streaming = false;
    csv.commit(static_cast<std::size_t>(builder.entry - start));
    state.place = builder.place();
    if (state.streaming) commitStreamed(csv, state);
  }
}

}  // namespace kavro
