// SPDX-License-Identifier: MIT
#include "convert/record_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/record_shape_testing.h"
#include "scan/scan_path_testing.h"
#include "tests/failure_messages.h"
#include "tests/repeated.h"
#include "tests/rules_model.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// The records a builder taking its wide chunks as kLines says makes of one
// block of `book`: all that is whole of it.
template <const RecordShape& Shape, BlockLines kLines>
std::string recordsOf(ScanPath path, const std::string& book) {
  std::string raw = book + "\x1a"s + std::string(scan::kSlack, '\0');
  std::vector<char> csv(records::mostOutputPerInputByte(Shape) * book.size() + scan::kSlack);
  auto builder = RecordBuilder<Shape, kLines>::resuming(csv.data(), EntryPlace{});
  translateBlock(path, raw.data(), builder);
  builder.endBlock();
  return std::string(csv.data(), builder.wholeEnd(csv.data()));
}

// Whichever way a block's sample picks, every way writes the same records:
// on books of short lines, of empty ones among them, of long lines, of LFs
// alone and of both line ends, in every shape and on every path.
TEST(RecordBuilderTest, EveryWayOfTakingABlockWritesTheSameRecords) {
  std::string mixed;
  for (int i = 0; i < 300; ++i) {
    mixed += std::string(i % 9, 'a' + i % 26) + (i % 4 == 1 ? "\n" : "\r\n");
    if (i % 7 == 3) mixed += i % 2 == 0 ? "\r\n" : "\n";
  }
  const std::vector<std::string> books = {
      testing::repeated("name\r\naddress 1-2-3\r\n03-1234-5678\r\n", 120),
      testing::repeated("name\r\n\r\n03-1234-5678\r\n\r\nB\r\n\r\n", 100),
      testing::repeated(std::string(300, 'x') + "\r\n" + std::string(2000, 'y') + "\r\n", 30),
      testing::repeated("a\nbb\n\nccc\n", 200),
      mixed,
  };
  testing::forEachShape([&]<const RecordShape & Shape>(const char* name) {
    SCOPED_TRACE(name);
    for (const std::string& unshifted : books) {
      for (std::size_t shift = 0; shift < scan::kWideChunkSize; ++shift) {
        // The book shifted, so that its last record end falls on every place
        // of a chunk, and made whole entries of the shape's lines.
        const std::string book = std::string(shift, 'p') + unshifted;
        const std::string whole =
            book + testing::repeated("z\r\n", Shape.lines_per_entry - model::lines(book).size() %
                                                                          Shape.lines_per_entry);
        const std::string expected = model::csv(whole, Shape);
        // Then the first line of an entry the block ends in, long enough that
        // the last record end falls in a wide chunk, wherever in it.
        for (std::size_t unfinished : {64, 100, 150}) {
          const std::string block = whole + std::string(unfinished, 'u') + "\r\n";
          forEachPath([&](ScanPath path) {
            EXPECT_SAME_BYTES((recordsOf<Shape, BlockLines::kShort>(path, block)), expected);
            EXPECT_SAME_BYTES((recordsOf<Shape, BlockLines::kShortAndEmpty>(path, block)),
                              expected);
            EXPECT_SAME_BYTES((recordsOf<Shape, BlockLines::kLong>(path, block)), expected);
          });
        }
      }
    }
  });
}

// The sample tells the three kinds of block apart, on the paths that take
// wide chunks.
TEST(RecordBuilderTest, TellsShortEmptyAndLongLinesApart) {
  const std::string short_lines = testing::repeated("name\r\naddress\r\nphone\r\n", 200);
  const std::string empty_lines = testing::repeated("name\r\n\r\nphone\r\n", 200);
  const std::string long_lines = testing::repeated(std::string(500, 'x') + "\r\n", 20);
  forEachPath([&](ScanPath path) {
    if (path != ScanPath::kAvx512 && path != ScanPath::kAvx2) return;  // never sampled
    const auto linesOf = [&](const std::string& block) {
      std::string raw = block + std::string(scan::kSlack, '\0');
      return records::blockLinesOf<kRecordShape>(path, raw.data(), block.size());
    };
    EXPECT_EQ(linesOf(short_lines), BlockLines::kShort);
    EXPECT_EQ(linesOf(empty_lines), BlockLines::kShortAndEmpty);
    EXPECT_EQ(linesOf(long_lines), BlockLines::kLong);
  });
}

}  // namespace
}  // namespace kavro
