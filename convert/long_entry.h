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
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "convert/entry_assembler.h"
#include "convert/record_builder.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {

// Where an entry stands between two blocks of the book.
struct EntryState {
  EntryPlace place;            // its line, and its bytes in the writer
  bool streaming = false;      // the unfinished entry is committed as it comes
  bool seen_ahead = false;     // ...because its line ends were seen ahead in the book
  std::uint64_t entry_at = 0;  // where a streaming entry starts in the CSV
};

// What a look-ahead found of the unfinished entry: its line ends, the book's
// end before them, or a read error.
enum class Ahead { kFound, kNotFound, kError };

// Looks ahead in `book`, which can be read again, for the line ends of the
// entry at `place`, by the record shape of the conversion: lookAhead<Shape>
// (look_ahead.h).
using LookAheadFor = Ahead (*)(TextReader& book, ScanPath path, const EntryPlace& place);

// The unfinished entry no longer fits the writer's buffer beside the next
// block. Decides how it goes on: the conversion's result if it ends now,
// nothing if it goes on (streaming, or in a buffer that will grow).
[[nodiscard]] std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv,
                                                         ScanPath path, EntryState& state,
                                                         LookAheadFor look_ahead);

// Commits the kept bytes of a streaming entry, from where the writer goes
// on.
void commitStreamed(TextWriter& csv, EntryState& state);

// At the end of the conversion, `result` so far: a streamed entry that is
// still unfinished is cut back out of the CSV. One whose line ends were seen
// ahead ended short of them: the book changed under the tool, which is a read
// error. A cut-back that fails turns success into a write error.
[[nodiscard]] ConvertResult cutBackUnfinishedEntry(ConvertResult result, TextWriter& csv,
                                                   const EntryState& state);

}  // namespace kavro
