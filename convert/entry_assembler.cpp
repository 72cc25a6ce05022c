#include "convert/entry_assembler.h"

#include <cstring>

namespace kavro {
namespace {

// Builds records in place as the reader copies text to `out`: at each line
// end it closes a column (a space if it was empty, then a comma) or, after
// the third line, the record.
struct RecordBuilder {
  char* out;
  char* column;   // where the current line's column starts
  char* entry;    // where the unfinished entry starts
  int line;       // the entry's line that the text now copied belongs to

  void endLine() {
    if (line < 2) {
      if (out == column) *out++ = ' ';  // an empty line is one space
      *out++ = ',';
      ++line;
    } else {
      std::memcpy(out, TextWriter::kLineEnd.data(), TextWriter::kLineEnd.size());
      out += TextWriter::kLineEnd.size();
      entry = out;
      line = 0;
    }
    column = out;
  }
};

// Where an entry stands between two blocks of the book.
struct EntryState {
  int line = 0;
  std::size_t kept = 0;     // bytes of the unfinished entry in the writer
  std::size_t column = 0;   // where the current line's column starts in them
};

}  // namespace

ConvertResult EntryAssembler::convertEntries(TextReader& book, TextWriter& csv) {
  EntryState state;
  for (;;) {
    ReadStatus status = book.fill();
    if (status == ReadStatus::kError) return ConvertResult::kReadError;
    // The end: an entry still short of its third line is never committed.
    if (status == ReadStatus::kEnd) return ConvertResult::kDone;
    // A byte of the book gives at most two bytes of output.
    char* start = csv.reserve(state.kept, 2 * book.waitingBytes());
    if (csv.failed()) return ConvertResult::kWriteError;

    RecordBuilder builder{start + state.kept, start + state.column, start, state.line};
    book.copyBlock(builder);
    // Once the third line has begun the entry is whole; its line streams on.
    if (builder.line == 2 && builder.out > builder.column) {
      builder.entry = builder.column = builder.out;
    }
    csv.commit(static_cast<std::size_t>(builder.entry - start));
    state.line = builder.line;
    state.kept = static_cast<std::size_t>(builder.out - builder.entry);
    state.column = static_cast<std::size_t>(builder.column - builder.entry);
  }
}

}  // namespace kavro
