// SPDX-License-Identifier: MIT
// The look-ahead for a long entry: whether the unfinished entry becomes
// whole in the book ahead of the waiting bytes, found by counting the line
// ends it still needs (textio/line_ends.h), by the rule of record_builder.h,
// in the waiting bytes where they stand and then in pieces read again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/invariant.h"
#include "convert/long_entry.h"
#include "convert/record_builder.h"
#include "convert/record_shape.h"
#include "textio/dos_bytes.h"
#include "textio/line_ends.h"
#include "textio/text_reader.h"

namespace kavro {
namespace records {

// How much of the book the look-ahead reads again at once, into room of its
// own on the stack, with the slack that a scan may read past it. 64 KiB
// read no faster, and raised the peak resident memory by 128 KiB in half
// the runs (bench/run.sh's huge book).
inline constexpr std::size_t kLookAheadSize = 48 * 1024;

// Whether the entry becomes whole, by RecordBuilder's rule (entryIsWhole():
// its record's end written, or its last line begun): it is whole at the
// first byte after the LFs that begin its last line that is not a CR,
// unless that is a Ctrl-Z, which ends the book first. Every LF ends a line
// whatever is before it, and a CR is dropped wherever it stands.
template <const RecordShape& Shape>
class WholeEntrySearch {
 public:
  enum class Outcome { kWhole, kEnded, kMore };

  WholeEntrySearch(ScanPath path, const EntryPlace& place)
      : path_(path),
        lfs_wanted_(lastLine(Shape) - place.line),
        whole_(place.line == lastLine(Shape) && place.line_has_text) {
    KAVRO2CSV_INVARIANT(place.line <= lastLine(Shape));
  }

  // Looks on in the raw bytes [from, to), after which scan::kSlack bytes can
  // be read.
  Outcome take(const char* from, const char* to) {
    if (whole_) return Outcome::kWhole;
    if (lfs_wanted_ != 0) {
      const char* stop = findLineEnd(path_, from, to, lfs_wanted_);
      if (stop == nullptr) return Outcome::kMore;
      if (*stop == dos::kCtrlZ) return Outcome::kEnded;
      KAVRO2CSV_INVARIANT(*stop == dos::kLf && lfs_wanted_ == 0);
      from = stop + 1;  // the last line begins
    }
    while (from < to && *from == dos::kCr) ++from;
    if (from == to) return Outcome::kMore;
    // Text of the last line, or its LF: the record's end.
    if (*from == dos::kCtrlZ) return Outcome::kEnded;
    whole_ = true;
    return Outcome::kWhole;
  }

 private:
  ScanPath path_;
  std::size_t lfs_wanted_;  // the LFs still to come before the last line
  bool whole_;
};

}  // namespace records

// Whether the entry at `place` becomes whole in the book, from its waiting
// bytes on; the book itself does not move. A LookAheadFor of long_entry.h.
template <const RecordShape& Shape>
[[nodiscard]] Ahead lookAhead(TextReader& book, ScanPath path, const EntryPlace& place) {
  using Search = records::WholeEntrySearch<Shape>;
  Search search(path, place);
  // The waiting bytes are looked at in the reader's block, which keeps its
  // slack after them.
  const RawBytes waiting = book.waiting();
  auto outcome = search.take(waiting.begin, waiting.end);
  // Zeroed once, so that no scan loads unwritten bytes past a short piece.
  char room[records::kLookAheadSize + TextReader::kScanSlack] = {};
  for (std::uint64_t offset = 0; outcome == Search::Outcome::kMore;) {
    ReadResult got = book.readAhead(offset, room, records::kLookAheadSize);
    if (got.failed) return Ahead::kError;
    if (got.count == 0) return Ahead::kNotFound;
    offset += got.count;
    outcome = search.take(room, room + got.count);
  }
  return outcome == Search::Outcome::kWhole ? Ahead::kFound : Ahead::kNotFound;
}

}  // namespace kavro
