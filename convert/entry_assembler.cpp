#include "convert/entry_assembler.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "textio/byte_scan.h"

namespace kavro {
namespace {

constexpr unsigned kLinesPerEntry = 3;

// Bit i set for every i that is `first` more than a multiple of three: which
// line ends, counted in order, close records when the first closes the
// entry's line `kLinesPerEntry - 1 - first`.
constexpr std::uint64_t everyThirdFrom(unsigned first) {
  std::uint64_t bits = 0;
  for (unsigned i = first; i < 64; i += kLinesPerEntry) bits |= std::uint64_t{1} << i;
  return bits;
}
// Indexed by the line an entry is at: its third line's end comes first.
constexpr std::uint64_t kEveryThirdFrom[kLinesPerEntry] = {everyThirdFrom(2), everyThirdFrom(1),
                                                           everyThirdFrom(0)};

// n % 3 for every n a chunk's line ends can add to a line number.
constexpr auto kThirds = [] {
  std::array<std::uint8_t, kLinesPerEntry + 64> thirds{};
  for (unsigned n = 0; n < thirds.size(); ++n) thirds[n] = static_cast<std::uint8_t>(n % 3);
  return thirds;
}();

// Builds records in place as the reader copies text to `out`: at each line
// end it closes a column (a space if it was empty, then a comma) or, after
// the third line, the record.
struct RecordBuilder {
  char* out;
  char* column;   // where the current line's column starts
  char* entry;    // where the unfinished entry starts
  unsigned line;  // the entry's line that the text now copied belongs to
  // Within a run of CR LF chunks: the line ends in the last two bytes of
  // the last chunk taken, as bits 0 and 1 (bit 1 alone when the run began
  // at a line's start, as if after an LF).
  std::uint64_t ends_before = 0;

  void endLine() {
    if (line < kLinesPerEntry - 1) {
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

  // Within a run, `column` and `entry` are left behind, to be found again
  // from the input when it ends: the hot loop keeps only `out` and `line`.
  void startCrLfRun() {
    ends_before = out == column ? 2 : 0;
  }

  // 64 bytes of the book whose line ends are all CR LF: copied as they
  // stand, but for the CR LF of a first or second line, which gives way to a
  // comma. The third line's CR LF is the record's own. An LF first in them
  // has its CR last in `out` already. Declined when a first or second line is
  // empty, which needs a space.
  template <typename Wide>
  [[gnu::always_inline]] bool copyCrLfChunk(const char* in, std::uint64_t line_ends) {
    // Which line ends close records (every third, from the one that closes
    // the current entry), and which columns.
    const std::uint64_t records = Wide::deposit(kEveryThirdFrom[line], line_ends);
    const std::uint64_t columns = line_ends ^ records;
    // A column whose CR LF follows a line end at once is empty.
    if ((columns & ((line_ends << 2) | ends_before)) != 0) {
      return false;
    }
    line = kThirds[line + std::popcount(line_ends)];
    ends_before = line_ends >> (scan::kWideChunkSize - 2);
    out += Wide::copyJoined(out, in, columns, ',');
    return true;
  }

  // Ends a run that took the input in [from, to). In it every line end was a
  // CR LF, and every column's CR LF became one comma, so the output since
  // the last line end is that line's input as it stands, and since the last
  // record's end that input less one byte for each column closed since.
  void endCrLfRun(const char* from, const char* to) {
    const char* line_end = lastLineEnd(from, to);
    if (line_end == nullptr) return;  // column and entry are where they were
    column = out - (to - (line_end + 1));
    for (unsigned closed = 0; closed < line; ++closed) {
      line_end = lastLineEnd(from, line_end);
      if (line_end == nullptr) return;  // the entry began before the run
    }
    entry = out - (to - (line_end + 1)) + line;
  }

  // The last LF in [from, to), or nullptr: a chunk at a time, since a run
  // may hold long lines.
  static const char* lastLineEnd(const char* from, const char* to) {
    while (static_cast<std::size_t>(to - from) >= scan::kChunkSize) {
      to -= scan::kChunkSize;
      const std::uint32_t line_ends = scan::matchAny(scan::load(to), '\n', '\n', '\n');
      if (line_ends != 0) return to + scan::kChunkSize - 1 - std::countl_zero(line_ends);
    }
    while (to != from) {
      if (*--to == '\n') return to;
    }
    return nullptr;
  }
};

// Where an entry stands between two blocks of the book.
struct EntryState {
  unsigned line = 0;
  std::size_t kept = 0;     // bytes of the unfinished entry in the writer
  std::size_t column = 0;   // where the current line's column starts in them
  bool streaming = false;   // the unfinished entry is committed as it comes
  std::uint64_t entry_at = 0;  // where a streaming entry starts in the CSV
};

// Commits the bytes of a streaming entry, `kept` of them from where the
// writer goes on, except the last byte of a current column that is not empty:
// it stays behind so that the column is still seen not to be empty.
void commitStreamed(TextWriter& csv, EntryState& state) {
  const bool column_started = state.kept > state.column;
  const std::size_t held = column_started ? 1 : 0;
  csv.commit(state.kept - held);
  state.kept = held;
  state.column = 0;
}

// The unfinished entry no longer fits the writer's buffer beside the next
// block. Decides how it goes on from here: the conversion's result if it ends
// now, nothing if it goes on.
std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv,
                                           EntryState& state) {
  // The entry ends well once its remaining line ends and a byte of its third
  // line have come.
  switch (book.lookAhead(kLinesPerEntry - 1 - state.line)) {
    case Ahead::kFound:
      break;
    case Ahead::kNotFound:
      return ConvertResult::kDone;  // nothing more of the book will be written
    case Ahead::kError:
      return ConvertResult::kReadError;
    case Ahead::kCannotLook:
      if (!csv.canCutBack()) return std::nullopt;  // the buffer grows
      break;
  }
  state.streaming = true;
  state.entry_at = csv.position();
  commitStreamed(csv, state);
  return std::nullopt;
}

// At the end of the book: a streamed entry that is still unfinished is taken
// back out of the CSV where that can be done.
ConvertResult finish(ConvertResult result, TextWriter& csv, const EntryState& state) {
  if (state.streaming && csv.canCutBack() && !csv.cutBack(state.entry_at) &&
      result == ConvertResult::kDone) {
    return ConvertResult::kWriteError;
  }
  return result;
}

}  // namespace

ConvertResult EntryAssembler::convertEntries(TextReader& book, TextWriter& csv) {
  EntryState state;
  for (;;) {
    FillStatus status = book.fill();
    if (status == FillStatus::kError) return finish(ConvertResult::kReadError, csv, state);
    // The end: an entry still short of its third line is never committed.
    if (status == FillStatus::kEnd) return finish(ConvertResult::kDone, csv, state);

    const std::size_t more = kMaxOutputPerInputByte * book.waitingBytes();
    if (!state.streaming && state.kept + more > csv.capacity()) {
      if (std::optional<ConvertResult> ended = takeLongEntry(book, csv, state)) return *ended;
    }
    char* start = csv.reserve(state.kept, more);
    if (start == nullptr) return ConvertResult::kOutOfMemory;
    if (csv.failed()) return ConvertResult::kWriteError;

    RecordBuilder builder{start + state.kept, start + state.column, start, state.line};
    book.copyBlock(builder);
    // Once the third line has begun the entry is whole; its line streams on.
    if (builder.line == kLinesPerEntry - 1 && builder.out > builder.column) {
      builder.entry = builder.column = builder.out;
    }
    if (builder.entry != start) state.streaming = false;  // that entry is whole
    csv.commit(static_cast<std::size_t>(builder.entry - start));
    state.line = builder.line;
    state.kept = static_cast<std::size_t>(builder.out - builder.entry);
    state.column = static_cast<std::size_t>(builder.column - builder.entry);
    if (state.streaming) commitStreamed(csv, state);
  }
}

}  // namespace kavro
