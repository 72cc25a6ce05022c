// SPDX-License-Identifier: MIT
// Entries longer than the CSV buffer: streaming, cut-back, or a look-ahead
// first (look_ahead.h).
#include "convert/long_entry.h"

namespace kavro {

std::optional<ConvertResult> UnfinishedEntry::makeRoom(TextReader& book, TextWriter& csv,
                                                       ScanPath path, std::size_t more,
                                                       LookAheadFor look_ahead) {
  if (state_ != EntryState::kBuffered || place_.kept + more <= csv.capacity()) return std::nullopt;
  return takeLongEntry(book, csv, path, look_ahead);
}

// The entry no longer fits the writer's buffer beside the next block.
std::optional<ConvertResult> UnfinishedEntry::takeLongEntry(TextReader& book, TextWriter& csv,
                                                            ScanPath path,
                                                            LookAheadFor look_ahead) {
  if (book.canReadAhead()) {
    switch (look_ahead(book, path, place_)) {
      case Ahead::kFound:
        startStreaming(csv, EntryState::kStreamingAfterLookAhead);
        return std::nullopt;
      case Ahead::kNotFound:
        return ConvertResult::kDone;  // nothing more of the book will be written
      case Ahead::kError:
        return ConvertResult::kReadError;
    }
  }
  if (csv.canCutBack()) {
    startStreaming(csv, EntryState::kStreamingWithCutBack);
  } else {
    state_ = EntryState::kGrowing;
  }
  return std::nullopt;
}

void UnfinishedEntry::startStreaming(TextWriter& csv, EntryState state) {
  state_ = state;
  entry_at_ = csv.position();
  commitStreamed(csv);
}

void UnfinishedEntry::commitStreamed(TextWriter& csv) {
  csv.commit(place_.kept);
  place_.kept = 0;
}

void UnfinishedEntry::carryOn(TextWriter& csv, const EntryPlace& place, bool became_whole) {
  place_ = place;
  // The next entry starts in the buffer; the whole one's third line's rest
  // streams on as records do.
  if (became_whole) state_ = EntryState::kBuffered;
  if (state_ == EntryState::kStreamingAfterLookAhead ||
      state_ == EntryState::kStreamingWithCutBack) {
    commitStreamed(csv);
  }
}

ConvertResult UnfinishedEntry::end(ConvertResult result, TextWriter& csv) const {
  switch (state_) {
    case EntryState::kBuffered:
    case EntryState::kGrowing:
      return result;  // never committed: the writer drops it
    case EntryState::kStreamingAfterLookAhead:
      // Its line ends were seen ahead: a book that ends without them changed
      // under the tool, whatever its size says, and that is a failed read,
      // never a clean end. Cut back where the CSV can be.
      if (csv.canCutBack() && !csv.cutBack(entry_at_) && result == ConvertResult::kDone) {
        return ConvertResult::kWriteError;
      }
      return result == ConvertResult::kDone ? ConvertResult::kReadError : result;
    case EntryState::kStreamingWithCutBack:
      if (!csv.cutBack(entry_at_) && result == ConvertResult::kDone) {
        return ConvertResult::kWriteError;
      }
      return result;
  }
  return result;
}

}  // namespace kavro
