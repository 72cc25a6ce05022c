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
  UnfinishedEntry entry;
  for (;;) {
    const FillStatus status = book.fill();
    if (status == FillStatus::kError) return entry.end(ConvertResult::kReadError, csv);
    // The end: an entry still short of its third line is never committed.
    if (status == FillStatus::kEnd) return entry.end(ConvertResult::kDone, csv);

    const RawBytes raw = book.waiting();
    const std::size_t more = kMaxOutputPerInputByte * raw.size();
    if (std::optional<ConvertResult> ended = entry.makeRoom(book, csv, path_, more)) return *ended;
    char* start = csv.reserve(entry.place().kept, more);
    if (start == nullptr) return ConvertResult::kOutOfMemory;
    if (csv.failed()) return entry.end(ConvertResult::kWriteError, csv);

    RecordBuilder builder = RecordBuilder::resuming(start, entry.place());
    book.consume(translateBlock(path_, raw.begin, builder));
    const bool became_whole = builder.settleWholeEntry(start);
    csv.commit(static_cast<std::size_t>(builder.entry - start));
    entry.carryOn(csv, builder.place(), became_whole);
  }
}

}  // namespace kavro
