// SPDX-License-Identifier: MIT
// Entries longer than the CSV buffer: look-ahead, streaming and cut-back.
#include "convert/long_entry.h"

#include <cstring>

#include "convert/record_builder.h"
#include "textio/dos_bytes.h"

namespace kavro {
namespace {

// How much the look-ahead reads at once, into a buffer on the stack.
constexpr std::size_t kLookAheadSize = 64 * 1024;

// Counts line ends through raw input fed to it piece by piece, then waits
// for one byte of text after them; a Ctrl-Z first ends the input.
class LineEndCounter {
 public:
  enum class Outcome { kFound, kEnded, kMore };

  explicit LineEndCounter(unsigned line_ends) : missing_(line_ends) {}

  Outcome feed(const char* in, const char* end) {
    while (missing_ > 0) {
      const char* lf = static_cast<const char*>(std::memchr(in, dos::kLf, end - in));
      const char* stop = lf != nullptr ? lf : end;
      if (std::memchr(in, dos::kCtrlZ, stop - in) != nullptr) return Outcome::kEnded;
      if (lf == nullptr) return Outcome::kMore;
      --missing_;
      in = lf + 1;
    }
    for (; in < end; ++in) {
      if (*in == dos::kCtrlZ) return Outcome::kEnded;
      if (*in != dos::kCr) return Outcome::kFound;
    }
    return Outcome::kMore;
  }

 private:
  unsigned missing_;
};

enum class Ahead { kFound, kNotFound, kError };

// Whether the book, from its waiting bytes on, holds `line_ends` more line
// ends and then a byte of text; the book itself does not move.
Ahead lookAhead(TextReader& book, unsigned line_ends) {
  LineEndCounter counter(line_ends);
  const RawBytes waiting = book.waiting();
  auto outcome = counter.feed(waiting.begin, waiting.end);
  char buffer[kLookAheadSize];
  for (std::uint64_t offset = 0; outcome == LineEndCounter::Outcome::kMore;) {
    ReadResult got = book.readAhead(offset, buffer, sizeof buffer);
    if (got.failed) return Ahead::kError;
    if (got.count == 0) return Ahead::kNotFound;
    offset += got.count;
    outcome = counter.feed(buffer, buffer + got.count);
  }
  return outcome == LineEndCounter::Outcome::kFound ? Ahead::kFound : Ahead::kNotFound;
}

}  // namespace

std::optional<ConvertResult> takeLongEntry(TextReader& book, TextWriter& csv, EntryState& state) {
  if (book.canReadAhead()) {
    // The entry ends well once its remaining line ends and a byte of its
    // third line have come.
    switch (lookAhead(book, kLinesPerEntry - 1 - state.line)) {
      case Ahead::kFound:
        state.seen_ahead = true;
        break;
      case Ahead::kNotFound:
        return ConvertResult::kDone;  // nothing more of the book will be written
      case Ahead::kError:
        return ConvertResult::kReadError;
    }
  } else if (!csv.canCutBack()) {
    return std::nullopt;  // the buffer grows
  }
  state.streaming = true;
  state.entry_at = csv.position();
  commitStreamed(csv, state);
  return std::nullopt;
}

void commitStreamed(TextWriter& csv, EntryState& state) {
  const bool column_started = state.kept > state.column;
  const std::size_t held = column_started ? 1 : 0;
  csv.commit(state.kept - held);
  state.kept = held;
  state.column = 0;
}

ConvertResult cutBackUnfinishedEntry(ConvertResult result, TextWriter& csv,
                                     const EntryState& state) {
  if (!state.streaming) return result;
  if (state.seen_ahead && result == ConvertResult::kDone) result = ConvertResult::kReadError;
  if (csv.canCutBack() && !csv.cutBack(state.entry_at) && result == ConvertResult::kDone) {
    return ConvertResult::kWriteError;
  }
  return result;
}

}  // namespace kavro
