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

// Whether the entry at `place` becomes whole in the book, from its waiting
// bytes on; the book itself does not move.
Ahead lookAhead(TextReader& book, ScanPath path, const EntryPlace& place) {
  LookAhead ahead(path, place);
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

std::optional<ConvertResult> UnfinishedEntry::makeRoom(TextReader& book, TextWriter& csv,
                                                       ScanPath path, std::size_t more) {
  if (state_ != EntryState::kBuffered || place_.kept + more <= csv.capacity()) return std::nullopt;
  return takeLongEntry(book, csv, path);
}

// The entry no longer fits the writer's buffer beside the next block.
std::optional<ConvertResult> UnfinishedEntry::takeLongEntry(TextReader& book, TextWriter& csv,
                                                            ScanPath path) {
  if (book.canReadAhead()) {
    switch (lookAhead(book, path, place_)) {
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
      // It cannot end cleanly short of the line ends seen ahead: the book's
      // source reports that as a failed read (book/book_source.h). Cut back
      // where the CSV can be.
      if (csv.canCutBack() && !csv.cutBack(entry_at_) && result == ConvertResult::kDone) {
        return ConvertResult::kWriteError;
      }
      return result;
    case EntryState::kStreamingWithCutBack:
      if (!csv.cutBack(entry_at_) && result == ConvertResult::kDone) {
        return ConvertResult::kWriteError;
      }
      return result;
  }
  return result;
}

}  // namespace kavro
