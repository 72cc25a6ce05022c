// SPDX-License-Identifier: MIT
// Entries longer than the CSV buffer: look-ahead, streaming and cut-back.
#include "convert/long_entry.h"

#include <algorithm>
#include <cstring>

#include "convert/record_builder.h"
#include "textio/block_translator.h"
#include "textio/dos_bytes.h"

namespace kavro {
namespace {

// How much of the book the look-ahead translates at once. Its room, on the
// stack, holds that many raw bytes with their sentinel and slack, and what
// they can become.
constexpr std::size_t kLookAheadSize = 16 * 1024;

// Translates the book ahead of the waiting bytes, piece by piece, with the
// RecordBuilder the conversion uses, into scratch room: only whether the
// entry becomes whole counts, by the same rule as in the conversion.
class LookAhead {
 public:
  enum class Outcome { kWhole, kEnded, kMore };

  LookAhead(ScanPath path, const EntryPlace& place)
      : path_(path), place_{place.line, 0, place.line_has_text} {}

  // Room for the next piece: at most kLookAheadSize raw bytes.
  char* room() { return raw_; }

  // Translates the `count` bytes put in room(): the entry became whole in
  // them, or the book ended first (a Ctrl-Z), or more is needed.
  Outcome take(std::size_t count) {
    raw_[count] = dos::kCtrlZ;  // the sentinel, where the translation stops
    RecordBuilder builder = RecordBuilder::resuming(text_, place_);
    const char* stop = translateBlock(path_, raw_, builder);
    if (builder.settleWholeEntry(text_)) return Outcome::kWhole;
    if (stop != raw_ + count) return Outcome::kEnded;  // a Ctrl-Z of the book's own
    // The text itself is not kept: only its line, and whether that has text.
    place_ = {builder.line, 0, !builder.lineIsEmpty()};
    return Outcome::kMore;
  }

 private:
  ScanPath path_;
  EntryPlace place_;
  char raw_[kLookAheadSize + 1 + TextReader::kScanSlack];
  char text_[EntryAssembler::kMaxOutputPerInputByte * kLookAheadSize + TextWriter::kScanSlack];
};

enum class Ahead { kFound, kNotFound, kError };

// Whether the entry of `state` becomes whole in the book, from its waiting
// bytes on; the book itself does not move.
Ahead lookAhead(TextReader& book, ScanPath path, const EntryState& state) {
  LookAhead ahead(path, state.place);
  auto outcome = LookAhead::Outcome::kMore;
  const RawBytes waiting = book.waiting();
  for (const char* from = waiting.begin;
       from < waiting.end && outcome == LookAhead::Outcome::kMore;) {
    const std::size_t count =
        std::min(kLookAheadSize, static_cast<std::size_t>(waiting.end - from));
    std::memcpy(ahead.room(), from, count);
    from += count;
    outcome = ahead.take(count);
  }
  for (std::uint64_t offset = 0; outcome == LookAhead::Outcome::kMore;) {
    ReadResult got = book.readAhead(offset, ahead.room(), kLookAheadSize);
    if (got.failed) return Ahead::kError;
    if (got.count == 0) return Ahead::kNotFound;
    offset += got.count;
    outcome = ahead.take(got.count);
  }
  return outcome == LookAhead::Outcome::kWhole ? Ahead::kFound : Ahead::kNotFound;
}

}  // namespace

std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv, ScanPath path,
                                           EntryState& state) {
  if (book.canReadAhead()) {
    switch (lookAhead(book, path, state)) {
      case Ahead::kFound:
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
  if (csv.canCutBack() && !csv.cutBack(state.entry_at) && result == ConvertResult::kDone) {
    return ConvertResult::kWriteError;
  }
  return result;
}

}  // namespace kavro
