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
#include "textio/memory_stream.h"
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
    TextReader reader(source, TextReader::kBlockSize, path);
    TextWriter writer(sink);
    EntryAssembler assembler;
    if (assembler.convertEntries(reader, writer) != ConvertResult::kDone || !writer.flush()) {
      state.SkipWithError("the conversion failed");
      return;
    }
    benchmark::DoNotOptimize(sink.bytes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}

BENCHMARK_CAPTURE(convertBook, widest, ScanPath::kWidest);
BENCHMARK_CAPTURE(convertBook, avx2, ScanPath::kAvx2);
BENCHMARK_CAPTURE(convertBook, baseline, ScanPath::kBaseline);

}  // namespace
}  // namespace kavro

BENCHMARK_MAIN();
