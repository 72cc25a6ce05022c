#include "convert/entry_assembler.h"

#include <bit>
#include <cstring>

#include "textio/byte_scan.h"

namespace kavro {
namespace {

// Where an entry stands between two blocks of the book.
struct EntryState {
  int line = 0;             // the entry's line that the next byte belongs to
  std::size_t kept = 0;     // bytes of the unfinished entry in the writer
  std::size_t column = 0;   // where the current line's column starts in them
};

// Turns one block of text into output at `out`, where the entry so far
// (state.kept bytes) already stands, and commits every whole entry.
void convertBlock(std::string_view text, char* const start, EntryState& state,
                  TextWriter& csv) {
  char* entry = start;                      // the unfinished entry begins here
  char* column = start + state.column;
  char* out = start + state.kept;
  const char* in = text.data();
  const char* const end = in + text.size();
  int line = state.line;
  while (in < end) {
    scan::Lanes lanes = scan::load(in);
    scan::store(out, lanes);
    unsigned hits = scan::hits(scan::matchByte(lanes, '\n'));
    if (hits == 0) {
      in += 16;
      out += 16;
      continue;
    }
    unsigned plain = static_cast<unsigned>(std::countr_zero(hits));
    if (in + plain >= end) break;  // an LF past the text means nothing
    in += plain + 1;
    out += plain;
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
  out += end - in;  // the last bytes, or back from past the end
  // Once the third line has begun the entry is whole; its line streams on.
  if (line == 2 && out > column) entry = column = out;
  csv.commit(static_cast<std::size_t>(entry - start));
  state.line = line;
  state.kept = static_cast<std::size_t>(out - entry);
  state.column = static_cast<std::size_t>(column - entry);
}

}  // namespace

ConvertResult EntryAssembler::convertEntries(TextReader& book, TextWriter& csv) {
  EntryState state;
  for (;;) {
    TextBlock block = book.readBlock();
    if (block.status == ReadStatus::kError) return ConvertResult::kReadError;
    // The end: an entry still short of its third line is never committed.
    if (block.status == ReadStatus::kEnd) return ConvertResult::kDone;
    // Each byte of text gives at most two bytes of output.
    char* start = csv.reserve(state.kept, 2 * block.text.size());
    if (csv.failed()) return ConvertResult::kWriteError;
    convertBlock(block.text, start, state, csv);
  }
}

}  // namespace kavro
