// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through TextReader and EntryAssembler into an
// in-memory TextWriter, in reads of arbitrary sizes, on every scanning path
// this processor has and for the tool's record shape and others
// (convert/record_shape_testing.h), and compares the CSV with a deliberately
// plain model of the rules for that shape; it also reads the same bytes as
// the console does, name by name with LineReader, and compares those names
// with the model's lines. Any difference aborts, naming the path and the
// shape.
//
// The streams are built with small blocks and buffers, so that short inputs
// reach every boundary of them, and every way of handling an entry that
// outgrows the buffer: the book and the CSV each behave as a pipe or as a
// regular file.
//
// Failures are injected as the host would have them: a read that fails, a
// read again at an offset that fails, a write refused once the CSV holds so
// many bytes. Then the result must be that error, never success, and the CSV
// must hold only what the model makes of the book as far as it was read: its
// whole records, less an entry still streaming into a pipe, or for a write
// error a beginning of the model's CSV, never bytes of its own.
//
// Input layout: byte 0 says how many of the next bytes set the sizes of the
// underlying reads (taken in turn: its low three bits), whether the book can
// be read again (bit 3) and the CSV cut back (bit 4), the block size (bits 5
// and 6), and whether a failure is injected (bit 7): then the two bytes after
// the read sizes say which failure (the first, modulo 3) and where (the rest
// of them, modulo the book's or the CSV's size plus one). The rest is the
// address book. The first read size also sets the capacity given to
// readName.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/entry_assembler.h"
#include "convert/record_shape_testing.h"
#include "host/memory_stream.h"
#include "tests/rules_model.h"
#include "textio/line_reader.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace {

std::size_t readSizeOf(std::uint8_t code) {
  if (code == 255) return kavro::TextReader::kBlockSize;
  if (code >= 200) return std::size_t{code} * 37;  // a few kilobytes
  return std::size_t{code} + 1;
}

constexpr std::size_t kBlockSizes[] = {1, 64, 200, 4096};

// readName with `capacity` delivers each line less its LF; a line that does
// not fit in capacity - 1 bytes is too long, and the rest of it is not read,
// so the names that follow are no longer the model's: the check stops there.
void checkNames(std::string_view book, const std::vector<std::size_t>& sizes, std::size_t capacity,
                kavro::ScanPath path) {
  kavro::MemorySource source(book, sizes);
  kavro::LineReader reader(source, path);
  std::vector<char> buffer(capacity);
  for (const std::string& line : kavro::model::lines(book)) {
    const std::string_view name(line.data(), line.size() - (line.back() == '\n' ? 1 : 0));
    kavro::NameRead got = reader.readName(buffer.data(), capacity);
    if (name.size() >= capacity) {
      if (got.status != kavro::NameStatus::kTooLong) {
        std::fprintf(stderr, "readName takes a name too long for its buffer on the %s path\n",
                     std::string(kavro::nameOf(path)).c_str());
        std::abort();
      }
      return;
    }
    if (got.status != kavro::NameStatus::kName ||
        std::string_view(buffer.data(), got.length) != name || buffer[got.length] != '\0') {
      std::fprintf(stderr, "readName differs from the model on the %s path\n",
                   std::string(kavro::nameOf(path)).c_str());
      std::abort();
    }
  }
  if (reader.readName(buffer.data(), capacity).status != kavro::NameStatus::kEnd) {
    std::fprintf(stderr, "readName goes on past the model's end on the %s path\n",
                 std::string(kavro::nameOf(path)).c_str());
    std::abort();
  }
}

const std::vector<kavro::ScanPath> kPaths = kavro::supportedScanPaths();

}  // namespace

// Says which scanning paths every input runs on, and which it skips and why.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::fprintf(stderr, "%s\n", kavro::describeScanPaths().c_str());
  return 0;
}

namespace {

enum class Failure { kNone, kRead, kReadAt, kWrite };

// The shape being tried, for a failure to name.
const char* shape_name = "";

[[noreturn]] void fail(kavro::ScanPath path, const char* what) {
  std::fprintf(stderr, "%s on the %s path, %s\n", what, std::string(kavro::nameOf(path)).c_str(),
               shape_name);
  std::abort();
}

// Where `got` first differs from `expected`, and both sizes.
[[noreturn]] void failDiffering(kavro::ScanPath path, const char* what, std::string_view got,
                                std::string_view expected) {
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
  std::fprintf(stderr, "%s on the %s path, %s, at byte %zu: %zu bytes, expected %zu\n", what,
               std::string(kavro::nameOf(path)).c_str(), shape_name, at, got.size(),
               expected.size());
  std::abort();
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Whether `csv` is what the model makes of the book's first n bytes, for
// some n: its whole records, and the text of a last line begun. The model's
// CSV grows with n, so a binary search finds the one n it could be.
bool wholeRecordsOf(std::string_view book, std::string_view csv, const kavro::RecordShape& shape) {
  std::size_t low = 0;
  std::size_t high = book.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (kavro::model::csv(book.substr(0, middle), shape).size() < csv.size()) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return kavro::model::csv(book.substr(0, low), shape) == csv;
}

// One input, as its layout byte and the bytes after it say.
struct Input {
  std::string_view book;
  std::vector<std::size_t> sizes;
  bool rereadable;
  bool cut_backable;
  std::size_t block_size;
  Failure failure;
  std::size_t failure_code;
};

// Converts the input's book on every path with an assembler of `Shape`, and
// checks the CSV and the result against the model of that shape.
template <const kavro::RecordShape& Shape>
void convertOnEveryPath(const Input& input) {
  const std::string_view book = input.book;
  const Failure failure = input.failure;
  const bool rereadable = input.rereadable;
  const bool cut_backable = input.cut_backable;
  const std::string expected = kavro::model::csv(book, Shape);
  // Where the failure strikes: a read at that byte of the book, a read again
  // from there, a write past that byte of the CSV.
  const std::size_t fail_at =
      input.failure_code % ((failure == Failure::kWrite ? expected.size() : book.size()) + 1);
  for (kavro::ScanPath path : kPaths) {
    kavro::MemorySink sink(failure == Failure::kWrite ? fail_at : kavro::MemorySink::kUnlimited);
    sink.setCutBackable(cut_backable);
    kavro::MemorySource source(
        book, input.sizes, failure == Failure::kRead ? fail_at : kavro::MemorySource::kNoFailure);
    source.setRereadable(rereadable);
    if (failure == Failure::kReadAt) source.failReadsAtFrom(fail_at);
    kavro::ConvertResult result;
    bool flushed;
    {
      kavro::TextReader reader(source, input.block_size);
      kavro::TextWriter writer(sink,
                               kavro::EntryAssemblerFor<Shape>::csvBufferSizeFor(input.block_size));
      kavro::EntryAssemblerFor<Shape> assembler(path);
      result = assembler.convertEntries(reader, writer);
      flushed = writer.flush();
    }
    const std::string& csv = sink.bytes();
    const bool succeeded = result == kavro::ConvertResult::kDone && flushed;
    if (succeeded) {
      if (csv != expected) failDiffering(path, "CSV differs from the model", csv, expected);
      // A read that fails before the text's end (a Ctrl-Z) is always reached,
      // unless a look-ahead found that nothing more of the book is a record.
      const std::size_t text_end = std::min(book.find('\x1a'), book.size());
      if (failure == Failure::kRead && fail_at <= text_end && !rereadable) {
        fail(path, "success although a read failed");
      }
      if (failure == Failure::kWrite && fail_at < expected.size()) {
        fail(path, "success although a write failed");
      }
    } else if (failure == Failure::kNone) {
      fail(path, "conversion failed");
    } else if (failure == Failure::kWrite) {
      if (result != kavro::ConvertResult::kWriteError && result != kavro::ConvertResult::kDone) {
        fail(path, "a failed write reported as another failure");
      }
      if (!startsWith(expected, csv)) {
        failDiffering(path, "after a write error, CSV is no beginning of the model's", csv,
                      expected.substr(0, csv.size()));
      }
    } else {
      if (result != kavro::ConvertResult::kReadError) {
        fail(path, "a failed read reported as another result");
      }
      if (!startsWith(expected, csv)) {
        failDiffering(path, "after a read error, CSV is no beginning of the model's", csv,
                      expected.substr(0, csv.size()));
      }
      // Only an entry already streaming into a CSV that cannot be cut back
      // stays unfinished.
      const bool may_keep_unfinished = rereadable && !cut_backable;
      if (failure == Failure::kRead) {
        const std::string as_read = kavro::model::csv(book.substr(0, fail_at), Shape);
        if (may_keep_unfinished ? !startsWith(csv, as_read) : csv != as_read) {
          failDiffering(path, "after a read error, CSV is not the records read", csv, as_read);
        }
      } else if (!may_keep_unfinished && !wholeRecordsOf(book, csv, Shape)) {
        fail(path, "after a failed read again, CSV holds more than whole records");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t layout = data[0];
  std::size_t pattern_length = std::min<std::size_t>(layout % 8, size - 1);
  const bool rereadable = (layout & 0x08) != 0;
  const bool cut_backable = (layout & 0x10) != 0;
  const std::size_t block_size = kBlockSizes[(layout >> 5) & 3];
  std::vector<std::size_t> sizes;
  for (std::size_t i = 1; i <= pattern_length; ++i) sizes.push_back(readSizeOf(data[i]));
  std::size_t used = 1 + pattern_length;
  Failure failure = Failure::kNone;
  std::size_t failure_code = 0;
  if ((layout & 0x80) != 0) {
    const std::uint8_t which = used < size ? data[used] : 0;
    const std::uint8_t where = used + 1 < size ? data[used + 1] : 0;
    used = std::min(size, used + 2);
    failure = static_cast<Failure>(1 + which % 3);
    failure_code = (std::size_t{which} / 3) << 8 | where;
  }
  std::string_view book(reinterpret_cast<const char*>(data) + used, size - used);

  const std::size_t name_capacity = sizes.empty() ? 100 : 2 + sizes[0] % 700;
  const Input input{book, sizes, rereadable, cut_backable, block_size, failure, failure_code};
  kavro::testing::forEachShape([&]<const kavro::RecordShape & Shape>(const char* name) {
    shape_name = name;
    convertOnEveryPath<Shape>(input);
  });
  for (kavro::ScanPath path : kPaths) checkNames(book, sizes, name_capacity, path);
  return 0;
}
