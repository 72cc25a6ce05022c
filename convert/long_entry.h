// SPDX-License-Identifier: MIT
// Entries longer than the CSV buffer: how they go on without more memory.
//
// An unfinished entry waits, uncommitted, in the writer's buffer. One that
// outgrows it is streamed on once it is known to end well, or in a way that
// can be undone:
// - a book that can be read again is looked ahead in for the entry's line
//   ends; when they are there the entry streams, and when they are not,
//   nothing more of the book would be written and the conversion ends;
// - otherwise, a CSV that can be cut back takes the entry as it comes, and is
//   cut back to the last whole record if the book ends first;
// - only when neither can be done (a pipe to a pipe) does the buffer grow
//   with the entry.
// Each way is a state of EntryState, and UnfinishedEntry the one class that
// moves between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "convert/entry_assembler.h"
#include "convert/record_builder.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {

// What a look-ahead found of the unfinished entry: its line ends, the book's
// end before them, or a read error.
enum class Ahead { kFound, kNotFound, kError };

// Looks ahead in `book`, which can be read again, for the line ends of the
// entry at `place`, by the record shape of the conversion: lookAhead<Shape>
// (look_ahead.h).
using LookAheadFor = Ahead (*)(TextReader& book, ScanPath path, const EntryPlace& place);

// How the unfinished entry goes on from block to block.
enum class EntryState {
  kBuffered,                 // it waits, uncommitted, in the writer's buffer
  kGrowing,                  // it outgrew the buffer, which grows with it (a pipe into a pipe)
  kStreamingAfterLookAhead,  // committed as it comes: its line ends were seen ahead in the book
  kStreamingWithCutBack,     // committed as it comes, and cut back if the book ends first
};

// The unfinished entry between two blocks of the book: where it stands, and
// how it goes on. The one place that changes its state.
class UnfinishedEntry {
 public:
  // Its line, and its bytes in the writer.
  const EntryPlace& place() const { return place_; }

  // Before a block that can give `more` bytes of CSV: when the buffered
  // entry would no longer fit the writer's buffer beside them, decides how
  // it goes on. The conversion's result if it ends now, nothing if it goes
  // on. A book that can be read again is looked ahead in by `look_ahead`.
  [[nodiscard]] std::optional<ConvertResult> makeRoom(TextReader& book, TextWriter& csv,
                                                      ScanPath path, std::size_t more,
                                                      LookAheadFor look_ahead);

  // After a block: the entry stands at `place`, and `became_whole` says
  // whether an entry was whole in the block, which ends a long entry's way
  // of going on. A streaming entry's bytes are committed.
  void carryOn(TextWriter& csv, const EntryPlace& place, bool became_whole);

  // The conversion ends, with `result` so far: what that means for the
  // entry still unfinished, in each state. Its result, which a failed
  // cut-back turns from success into a write error.
  [[nodiscard]] ConvertResult end(ConvertResult result, TextWriter& csv) const;

 private:
  [[nodiscard]] std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv,
                                                           ScanPath path, LookAheadFor look_ahead);
  void startStreaming(TextWriter& csv, EntryState state);
  void commitStreamed(TextWriter& csv);

  EntryPlace place_;
  EntryState state_ = EntryState::kBuffered;
  std::uint64_t entry_at_ = 0;  // where a streaming entry starts in the CSV
};

}  // namespace kavro
