// Feeds arbitrary bytes through TextReader and EntryAssembler into an
// in-memory TextWriter, in reads of arbitrary sizes, and compares the CSV
// with a deliberately plain model of the rules; it also reads the same bytes
// line by line with readLine and compares those lines with the model's. Any
// difference aborts.
//
// The streams are built with small blocks and buffers, so that short inputs
// reach every boundary of them, and every way of handling an entry that
// outgrows the buffer: the book and the CSV each behave as a pipe or as a
// regular file.
//
// Input layout: byte 0 says how many of the next bytes set the sizes of the
// underlying reads (taken in turn: its low three bits), whether the book can
// be read again (bit 3) and the CSV cut back (bit 4), the block size (bits 5
// and 6), and whether the reader scans on the baseline path (bit 7) or on
// the wide ones, each in turn: the widest this processor has, then AVX2. The
// rest is the address book. The first read size also sets the capacity given
// to readLine.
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
#include "textio/memory_stream.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace {

// Hands out the book in reads whose sizes follow a repeating pattern.
class PatternSource final : public kavro::ByteSource {
 public:
  PatternSource(std::string_view data, std::vector<std::size_t> sizes)
      : data_(data), sizes_(std::move(sizes)) {}

  kavro::ReadResult readSome(char* buffer, std::size_t capacity) override {
    std::size_t size = sizes_.empty() ? capacity : sizes_[turn_++ % sizes_.size()];
    size = std::min({size, capacity, data_.size() - offset_});
    std::copy_n(data_.data() + offset_, size, buffer);
    offset_ += size;
    return {size, false};
  }

  void setRereadable(bool rereadable) { rereadable_ = rereadable; }
  bool canReadAt() const override { return rereadable_; }
  kavro::ReadResult readAt(std::uint64_t offset, char* buffer, std::size_t capacity) override {
    if (!rereadable_ || offset > data_.size()) return {0, true};
    std::size_t size = sizes_.empty() ? capacity : sizes_[turn_++ % sizes_.size()];
    size = std::min({size, capacity, data_.size() - static_cast<std::size_t>(offset)});
    std::copy_n(data_.data() + offset, size, buffer);
    return {size, false};
  }

 private:
  bool rereadable_ = false;
  std::string_view data_;
  std::vector<std::size_t> sizes_;
  std::size_t offset_ = 0;
  std::size_t turn_ = 0;
};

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

// readLine with `capacity` delivers each line in pieces of at most
// capacity - 1 bytes, its LF in the last piece that has room for it.
void checkLines(std::string_view book, const std::vector<std::size_t>& sizes,
                std::size_t block_size, std::size_t capacity) {
  std::vector<std::string> expected;
  for (const std::string& line : modelLines(book)) {
    for (std::size_t at = 0; at < line.size(); at += capacity - 1) {
      expected.push_back(line.substr(at, capacity - 1));
    }
  }
  PatternSource source(book, sizes);
  kavro::TextReader reader(source, block_size);
  std::vector<char> buffer(capacity);
  for (const std::string& want : expected) {
    kavro::LineRead got = reader.readLine(buffer.data(), capacity);
    if (got.status != kavro::ReadStatus::kLine ||
        std::string_view(buffer.data(), got.length) != want || buffer[got.length] != '\0') {
      std::fprintf(stderr, "readLine differs from the model\n");
      std::abort();
    }
  }
  if (reader.readLine(buffer.data(), capacity).status != kavro::ReadStatus::kEnd) {
    std::fprintf(stderr, "readLine goes on past the model's end\n");
    std::abort();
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
  const bool baseline = (layout & 0x80) != 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 1; i <= pattern_length; ++i) sizes.push_back(readSizeOf(data[i]));
  std::string_view book(reinterpret_cast<const char*>(data) + 1 + pattern_length,
                        size - 1 - pattern_length);

  const std::string expected = modelCsv(book);
  for (kavro::ScanPath path : baseline ? std::vector{kavro::ScanPath::kBaseline}
                                       : std::vector{kavro::ScanPath::kWidest,
                                                     kavro::ScanPath::kAvx2}) {
    kavro::MemorySink sink;
    sink.setCutBackable(cut_backable);
    PatternSource source(book, sizes);
    source.setRereadable(rereadable);
    {
      kavro::TextReader reader(source, block_size, path);
      kavro::TextWriter writer(sink, kavro::EntryAssembler::csvBufferSizeFor(block_size));
      kavro::EntryAssembler assembler;
      kavro::ConvertResult result = assembler.convertEntries(reader, writer);
      if (result != kavro::ConvertResult::kDone || !writer.flush()) {
        std::fprintf(stderr, "conversion failed\n");
        std::abort();
      }
    }
    if (sink.bytes() != expected) {
      const auto [got_at, expected_at] = std::mismatch(sink.bytes().begin(), sink.bytes().end(),
                                                       expected.begin(), expected.end());
      std::fprintf(stderr, "CSV differs from the model at byte %zu: %zu bytes, expected %zu\n",
                   static_cast<std::size_t>(got_at - sink.bytes().begin()), sink.bytes().size(),
                   expected.size());
      (void)expected_at;
      std::abort();
    }
  }
  checkLines(book, sizes, block_size, sizes.empty() ? 500 : 2 + sizes[0] % 700);
  return 0;
}
