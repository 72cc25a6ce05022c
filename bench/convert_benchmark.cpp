// SPDX-License-Identifier: MIT
// The conversion alone, in memory, on each scanning path this processor has:
// the book is handed over in blocks as a file read would (one copy), the CSV
// is counted and dropped, and no system call is made. What it prints is the
// user time the tool spends per byte, free of the system's share and of its
// noise; bench/run.sh measures the whole tool against dd.
//
// The benchmark's book first, then the same entries in other shapes that
// take other ways through the loops: empty lines, some line ends an LF
// alone, every line end one, long lines.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "bench/book_maker.h"
#include "convert/entry_assembler.h"
#include "host/memory_stream.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace kavro {
namespace {

class CountingSink final : public ByteSink {
 public:
  [[nodiscard]] bool writeAll(const char*, std::size_t count) override {
    bytes_ += count;
    return true;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// The book's lines, each given to `shape` with its number, which returns
// what stands in its place, line end and all.
template <typename Shape>
std::string reshaped(const std::string& book, Shape shape) {
  std::string out;
  std::size_t number = 0;
  for (std::size_t at = 0; at < book.size();) {
    const std::size_t end = book.find("\r\n", at);
    out += shape(std::string_view(book).substr(at, end - at), number++);
    at = end + 2;
  }
  return out;
}

const std::string& bookOf(const std::string& shape) {
  static const std::string book = bench::makeBook(16 << 20);
  static const std::string empty_lines = reshaped(book, [](std::string_view line, std::size_t n) {
    // One first or second line in ten empty.
    return (n % 30 == 0 || n % 30 == 16 ? std::string() : std::string(line)) + "\r\n";
  });
  static const std::string lone_lfs = reshaped(book, [](std::string_view line, std::size_t n) {
    return std::string(line) + (n % 10 == 0 ? "\n" : "\r\n");
  });
  static const std::string lfs_alone =
      reshaped(book, [](std::string_view line, std::size_t) { return std::string(line) + "\n"; });
  static const std::string long_lines = reshaped(book, [](std::string_view line, std::size_t n) {
    return n % 30 != 0 ? std::string() : std::string(line) + std::string(2000, 'x') + "\r\n";
  });
  if (shape == "empty-lines") return empty_lines;
  if (shape == "lone-lfs") return lone_lfs;
  if (shape == "lfs-alone") return lfs_alone;
  if (shape == "long-lines") return long_lines;
  return book;
}

void convertBook(benchmark::State& state, ScanPath path, const std::string& shape) {
  const std::string& book = bookOf(shape);
  for (auto _ : state) {
    MemorySource source(book, TextReader::kBlockSize);
    CountingSink sink;
    TextReader reader(source, TextReader::kBlockSize);
    TextWriter writer(sink, EntryAssembler::kCsvBufferSize);
    EntryAssembler assembler(path);
    if (assembler.convertEntries(reader, writer) != ConvertResult::kDone || !writer.flush()) {
      state.SkipWithError("the conversion failed");
      return;
    }
    benchmark::DoNotOptimize(sink.bytes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}

}  // namespace
}  // namespace kavro

// One benchmark per scanning path this processor has, named after it, and
// after the book's shape where it is not the benchmark's own.
int main(int argc, char** argv) {
  for (const std::string shape : {"", "empty-lines", "lone-lfs", "lfs-alone", "long-lines"}) {
    for (kavro::ScanPath path : kavro::supportedScanPaths()) {
      const std::string name =
          "convertBook/" + (shape.empty() ? "" : shape + "/") + std::string(kavro::nameOf(path));
      benchmark::RegisterBenchmark(name.c_str(), kavro::convertBook, path, shape);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
