// SPDX-License-Identifier: MIT
// The conversion alone, in memory, on each scanning path this processor has:
// the book is handed over in blocks as a file read would (one copy), the CSV
// is counted and dropped, and no system call is made. What it prints is the
// user time the tool spends per byte, free of the system's share and of its
// noise; bench/run.sh measures the whole tool against dd.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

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

void convertBook(benchmark::State& state, ScanPath path) {
  static const std::string book = bench::makeBook(16 << 20);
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

// One benchmark per scanning path this processor has, named after it.
int main(int argc, char** argv) {
  for (kavro::ScanPath path : kavro::supportedScanPaths()) {
    const std::string name = "convertBook/" + std::string(kavro::nameOf(path));
    benchmark::RegisterBenchmark(name.c_str(), kavro::convertBook, path);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
