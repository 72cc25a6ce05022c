// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through TextReader and EntryAssembler into an
// in-memory TextWriter, in reads of arbitrary sizes, on every scanning path
// this processor has, and compares the CSV with a deliberately plain model of
// the rules; it also reads the same bytes as the console does, name by name
// with readName, and compares those names with the model's lines. Any
// difference aborts, naming the path.
//
// The streams are built with small blocks and buffers, so that short inputs
// reach every boundary of them, and every way of handling an entry that
// outgrows the buffer: the book and the CSV each behave as a pipe or as a
// regular file.
//
// Input layout: byte 0 says how many of the next bytes set the sizes of the
// underlying reads (taken in turn: its low three bits), whether the book can
// be read again (bit 3) and the CSV cut back (bit 4), and the block size
// (bits 5 and 6); bit 7 is not used. The rest is the address book. The first
// read size also sets the capacity given to readName.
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
#include "host/memory_stream.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace {

// The rules, written as plainly as possible.
std::vector<std::string> modelLines(std::string_view book) {
  std::string text;
  for (char c : book) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    current += c;
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string modelCsv(std::string_view book) {
  std::vector<std::string> lines = modelLines(book);
  auto column = [](const std::string& line) {
    std::string cut = line.substr(0, line.size() - 1);
    return cut.empty() ? std::string(" ") : cut;
  };
  std::string records;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
    records += column(lines[i]) + "," + column(lines[i + 1]) + "," + lines[i + 2];
  }
  std::string csv;
  for (char c : records) {
    if (c == '\n') csv += '\r';
    csv += c;
  }
  return csv;
}

std::size_t readSizeOf(std::uint8_t code) {
  if (code == 255) return kavro::TextReader::kBlockSize;
  if (code >= 200) return std::size_t{code} * 37;  // a few kilobytes
  return std::size_t{code} + 1;
}

constexpr std::size_t kBlockSizes[] = {1, 64, 200, 4096};

// readName with `capacity` delivers each line less its LF; a line that does
// not fit in capacity - 1 bytes is too long, and the rest of it is not read,
// so the names that follow are no longer the model's: the check stops there.
void checkNames(std::string_view book, const std::vector<std::size_t>& sizes,
                std::size_t block_size, std::size_t capacity, kavro::ScanPath path) {
  kavro::MemorySource source(book, sizes);
  kavro::TextReader reader(source, block_size, path);
  std::vector<char> buffer(capacity);
  for (const std::string& line : modelLines(book)) {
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

// Says which scanning paths every input runs on.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string names;
  for (kavro::ScanPath path : kPaths) (names += ' ') += kavro::nameOf(path);
  std::fprintf(stderr, "scanning paths:%s\n", names.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t layout = data[0];
  std::size_t pattern_length = std::min<std::size_t>(layout % 8, size - 1);
  const bool rereadable = (layout & 0x08) != 0;
  const bool cut_backable = (layout & 0x10) != 0;
  const std::size_t block_size = kBlockSizes[(layout >> 5) & 3];
  std::vector<std::size_t> sizes;
  for (std::size_t i = 1; i <= pattern_length; ++i) sizes.push_back(readSizeOf(data[i]));
  std::string_view book(reinterpret_cast<const char*>(data) + 1 + pattern_length,
                        size - 1 - pattern_length);

  const std::string expected = modelCsv(book);
  const std::size_t name_capacity = sizes.empty() ? 100 : 2 + sizes[0] % 700;
  for (kavro::ScanPath path : kPaths) {
    kavro::MemorySink sink;
    sink.setCutBackable(cut_backable);
    kavro::MemorySource source(book, sizes);
    source.setRereadable(rereadable);
    {
      kavro::TextReader reader(source, block_size);
      kavro::TextWriter writer(sink, kavro::EntryAssembler::csvBufferSizeFor(block_size));
      kavro::EntryAssembler assembler(path);
      kavro::ConvertResult result = assembler.convertEntries(reader, writer);
      if (result != kavro::ConvertResult::kDone || !writer.flush()) {
        std::fprintf(stderr, "conversion failed\n");
        std::abort();
      }
    }
    if (sink.bytes() != expected) {
      const auto [got_at, expected_at] =
          std::mismatch(sink.bytes().begin(), sink.bytes().end(), expected.begin(), expected.end());
      std::fprintf(stderr,
                   "CSV differs from the model on the %s path at byte %zu: %zu bytes, "
                   "expected %zu\n",
                   std::string(kavro::nameOf(path)).c_str(),
                   static_cast<std::size_t>(got_at - sink.bytes().begin()), sink.bytes().size(),
                   expected.size());
      (void)expected_at;
      std::abort();
    }
    checkNames(book, sizes, block_size, name_capacity, path);
  }
  return 0;
}
