// SPDX-License-Identifier: MIT
#include "textio/block_translator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/memory_stream.h"
#include "scan/scan_path_testing.h"
#include "tests/failure_messages.h"
#include "tests/rules_model.h"
#include "textio/dos_text_testing.h"
#include "textio/text_reader.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// Every line end written as LF: in wide chunks, each CR LF is merged into
// its LF, and an LF alone copied as it stands.
struct LineFeedSink {
  static constexpr scan::PairEdit kToLf{'\r', '\n', '\n', '\n'};
  char* out;
  void endLine() { *out++ = '\n'; }
  bool lineIsEmpty() const { return false; }
  template <typename Wide, WideLineEnds>
  bool editChunk(const WideChunk& chunk) {
    out = Wide::template copyPairs<kToLf>(out, chunk.bytes, chunk.line_ends & ~chunk.lone, 0);
    return true;
  }
  template <typename Wide>
  void endRun(std::uint64_t) {}
};
static_assert(LineSink<LineFeedSink>);

std::string translateAll(const std::string& raw, const Way& way) {
  MemorySource source(raw, way.read_size);
  TextReader reader(source);
  std::string text;
  while (reader.fill() == FillStatus::kWaiting) {
    const RawBytes waiting = reader.waiting();
    std::vector<char> room(waiting.size() + scan::kSlack);
    LineFeedSink sink{room.data()};
    reader.consume(translateBlock(way.path, waiting.begin, sink));
    text.append(room.data(), sink.out);
  }
  return text;
}

TEST(BlockTranslatorTest, TranslatesAsTheRulesSayWhereverReadsFall) {
  std::vector<std::string> inputs;
  for (const DosText& text : dosTexts()) inputs.push_back(text.raw);
  // CR LF lines whose line ends fall on every place of a 64-byte chunk and
  // straddle chunks, with a lone CR, an LF alone or a Ctrl-Z after them.
  // The same with LFs alone, all of them or every third.
  for (const std::string& tail : {""s, "x\ry\r\n"s, "z\n"s, "\r"s,
                                  "w\x1a"
                                  "v\r\n"s}) {
    for (int lone_every : {0, 1, 3}) {
      std::string lines;
      for (int i = 0; i < 150; ++i) {
        lines += std::string(i % 67, 'a' + i % 26) +
                 (lone_every != 0 && i % lone_every == 0 ? "\n" : "\r\n");
      }
      inputs.push_back(lines + tail + lines);
    }
  }
  // A book of many blocks, a CR last in the first block.
  std::string big;
  for (int i = 0; big.size() < 3 * TextReader::kBlockSize; ++i) {
    big += "line " + std::to_string(i) + std::string(i % 97, 'x') + "\r\n";
  }
  big = big.substr(0, TextReader::kBlockSize - 1) + "\r" + big.substr(TextReader::kBlockSize - 1);
  inputs.push_back(big);

  for (const std::string& input : inputs) {
    forEachWay({1, 7, TextReader::kBlockSize}, [&](const Way& way) {
      EXPECT_SAME_BYTES(translateAll(input, way), model::text(input)) << input.size() << " bytes";
    });
  }
}

}  // namespace
}  // namespace kavro
