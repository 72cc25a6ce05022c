// SPDX-License-Identifier: MIT
// Entries longer than the CSV buffer: streaming, cut-back, or a look-ahead
// first (look_ahead.h).
#include "convert/long_entry.h"

namespace kavro {

std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv, ScanPath path,
                                           EntryState& state, LookAheadFor look_ahead) {
  if (book.canReadAhead()) {
    switch (look_ahead(book, path, state.place)) {
      case Ahead::kFound:
        state.seen_ahead = true;
        break;
      case Ahead::kNotFound:
        return ConvertResult::kDone;  // nothing more of the book will be written
      case Ahead::kError:
        return ConvertResult::kReadError;
    }
  } else if (!csv.canCutBack()) {
    return std::nullopt;  // the buffer grows
  }
  state.streaming = true;
  state.entry_at = csv.position();
  commitStreamed(csv, state);
  return std::nullopt;
}

void commitStreamed(TextWriter& csv, EntryState& state) {
  csv.commit(state.place.kept);
  state.place.kept = 0;
}

ConvertResult cutBackUnfinishedEntry(ConvertResult result, TextWriter& csv,
                                     const EntryState& state) {
  if (!state.streaming) return result;
  if (state.seen_ahead && result == ConvertResult::kDone) result = ConvertResult::kReadError;
  if (csv.canCutBack() && !csv.cutBack(state.entry_at) && result == ConvertResult::kDone) {
    return ConvertResult::kWriteError;
  }
  return result;
}

}  // namespace kavro
