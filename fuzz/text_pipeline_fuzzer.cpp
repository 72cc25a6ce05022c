// Feeds arbitrary bytes through TextReader and EntryAssembler into an
// in-memory TextWriter, in reads of arbitrary sizes, and compares the CSV
// with a deliberately plain model of the rules. Any difference aborts.
//
// Input layout: byte 0 says how many of the next bytes set the sizes of the
// underlying reads (taken in turn); the rest is the address book.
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

 private:
  std::string_view data_;
  std::vector<std::size_t> sizes_;
  std::size_t offset_ = 0;
  std::size_t turn_ = 0;
};

// The rules, written as plainly as possible.
std::string modelCsv(std::string_view book) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t pattern_length = std::min<std::size_t>(data[0] % 8, size - 1);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 1; i <= pattern_length; ++i) sizes.push_back(readSizeOf(data[i]));
  std::string_view book(reinterpret_cast<const char*>(data) + 1 + pattern_length,
                        size - 1 - pattern_length);

  PatternSource source(book, sizes);
  kavro::MemorySink sink;
  kavro::TextReader reader(source);
  kavro::TextWriter writer(sink);
  kavro::EntryAssembler assembler;
  kavro::ConvertResult result = assembler.convertEntries(reader, writer);
  if (result != kavro::ConvertResult::kDone || !writer.flush()) {
    std::fprintf(stderr, "conversion failed\n");
    std::abort();
  }
  if (sink.bytes() != modelCsv(book)) {
    std::fprintf(stderr, "CSV differs from the model: %zu bytes, expected %zu\n",
                 sink.bytes().size(), modelCsv(book).size());
    std::abort();
  }
  return 0;
}
