#include "convert/entry_assembler.h"

#include <cstdint>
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

// The line end that one LF of the book becomes at `out`, which it moves on.
// Chunks of the text are taken at a fixed stride, so that the next load never
// waits for this one; the bytes between line ends are copied a chunk at a
// time, the surplus being overwritten by what follows.
void convertBlock(std::string_view text, char* const start, EntryState& state,
                  TextWriter& csv) {
  char* entry = start;                      // the unfinished entry begins here
  char* column = start + state.column;
  char* out = start + state.kept;
  int line = state.line;
  const char* in = text.data();
  const char* const end = in + text.size();
  for (; in < end; in += scan::kChunkSize) {
    scan::Chunk chunk = scan::load(in);
    std::uint32_t line_ends = scan::matchByte(chunk, '\n');
    if (end - in < scan::kChunkSize) line_ends &= (1u << (end - in)) - 1;  // past the text
    if (line_ends == 0) {
      scan::store(out, chunk);
      out += scan::kChunkSize;
      continue;
    }
    const char* from = in;  // the first byte not yet copied
    do {
      const char* at = in + scan::firstHit(line_ends);
      scan::store(out, scan::load(from));
      out += at - from;
      from = at + 1;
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
      line_ends &= line_ends - 1;
    } while (line_ends != 0);
    scan::store(out, scan::load(from));
    out += in + scan::kChunkSize - from;
  }
  out -= in - end;  // the last chunk reached past the text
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
