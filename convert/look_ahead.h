// SPDX-License-Identifier: MIT
// The look-ahead for a long entry: whether the unfinished entry becomes
// whole in the book ahead of the waiting bytes, found by translating the
// book, piece by piece, with the RecordBuilder of the conversion's own record
// shape, into scratch room sized from that shape's output bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/invariant.h"
#include "convert/long_entry.h"
#include "convert/record_builder.h"
#include "convert/record_shape.h"
#include "textio/block_translator.h"
#include "textio/dos_bytes.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {
namespace records {

// How much of the book the look-ahead translates at once. Its room, on the
// stack, holds that many raw bytes with their sentinel and slack, and what
// they can become.
inline constexpr std::size_t kLookAheadSize = 16 * 1024;

// Translates pieces of the book into scratch room: only whether the entry
// becomes whole counts, by the same rule as in the conversion.
template <const RecordShape& Shape>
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
    auto builder = RecordBuilder<Shape>::resuming(text_, place_);
    const char* stop = translateBlock(path_, raw_, builder);
    KAVRO2CSV_INVARIANT(stop >= raw_ && stop <= raw_ + count);
    KAVRO2CSV_INVARIANT(builder.out >= text_ &&
                        builder.out <= text_ + sizeof text_ - TextWriter::kScanSlack);
    if (builder.entryIsWhole()) return Outcome::kWhole;
    if (stop != raw_ + count) return Outcome::kEnded;  // a Ctrl-Z of the book's own
    // The text itself is not kept: only its line, and whether that has text.
    place_ = {builder.line, 0, !builder.lineIsEmpty()};
    return Outcome::kMore;
  }

 private:
  ScanPath path_;
  EntryPlace place_;
  // Zeroed once for the whole look-ahead, so that no scan loads unwritten
  // bytes past a short piece's sentinel.
  char raw_[kLookAheadSize + 1 + TextReader::kScanSlack] = {};
  char text_[mostOutputPerInputByte(Shape) * kLookAheadSize + TextWriter::kScanSlack] = {};
};

}  // namespace records

// Whether the entry at `place` becomes whole in the book, from its waiting
// bytes on; the book itself does not move. A LookAheadFor of long_entry.h.
template <const RecordShape& Shape>
[[nodiscard]] Ahead lookAhead(TextReader& book, ScanPath path, const EntryPlace& place) {
  using Piece = records::LookAhead<Shape>;
  Piece ahead(path, place);
  auto outcome = Piece::Outcome::kMore;
  const RawBytes waiting = book.waiting();
  for (const char* from = waiting.begin; from < waiting.end && outcome == Piece::Outcome::kMore;) {
    const std::size_t count =
        std::min(records::kLookAheadSize, static_cast<std::size_t>(waiting.end - from));
    std::memcpy(ahead.room(), from, count);
    from += count;
    outcome = ahead.take(count);
  }
  for (std::uint64_t offset = 0; outcome == Piece::Outcome::kMore;) {
    ReadResult got = book.readAhead(offset, ahead.room(), records::kLookAheadSize);
    if (got.failed) return Ahead::kError;
    if (got.count == 0) return Ahead::kNotFound;
    offset += got.count;
    outcome = ahead.take(got.count);
  }
  return outcome == Piece::Outcome::kWhole ? Ahead::kFound : Ahead::kNotFound;
}

}  // namespace kavro
