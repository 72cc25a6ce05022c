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
  std::uint64_t entry_at = 0;  // where a streaming entry starts in the CSV
};

// The unfinished entry no longer fits the writer's buffer beside the next
// block. Decides how it goes on: the conversion's result if it ends now,
// nothing if it goes on (streaming, or in a buffer that will grow).
[[nodiscard]] std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv,
                                                         ScanPath path, EntryState& state);

// Commits the kept bytes of a streaming entry, from where the writer goes
// on.
void commitStreamed(TextWriter& csv, EntryState& state);

// At the end of the conversion, `result` so far: a streamed entry that is
// still unfinished is cut back out of the CSV. (One whose line ends were seen
// ahead cannot end short of them cleanly: the book's source reports that as
// a failed read, book/book_source.h.) A cut-back that fails turns success
// into a write error.
[[nodiscard]] ConvertResult cutBackUnfinishedEntry(ConvertResult result, TextWriter& csv,
                                                   const EntryState& state);

}  // namespace kavro
