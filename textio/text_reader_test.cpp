// SPDX-License-Identifier: MIT
#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "host/memory_stream.h"
#include "textio/dos_text_testing.h"

namespace kavro {
namespace {

// A read error ends the input, and every later fill() reports it again.
TEST(TextReaderTest, ReportsReadErrorsAndKeepsReportingThem) {
  for (const FailingRead& c : failingReads()) {
    MemorySource blocks_source(c.input, c.read_size, c.fail_after);
    blocks_source.setRereadable(true);
    TextReader blocks_reader(blocks_source, 4);
    FillStatus status;
    while ((status = blocks_reader.fill()) == FillStatus::kWaiting) {
      blocks_reader.consume(blocks_reader.waiting().end);
    }
    EXPECT_EQ(status, FillStatus::kError) << "failing after " << c.fail_after;
    EXPECT_EQ(blocks_reader.fill(), FillStatus::kError);
    EXPECT_FALSE(blocks_reader.canReadAhead());
  }
}

// Blocks as the conversion takes them: each ends in a Ctrl-Z sentinel; a
// look-ahead starts after the waiting bytes and moves nothing; a Ctrl-Z that
// consume() stops at ends the input, and the look-ahead with it.
TEST(TextReaderTest, HandsOutBlocksAndReadsAheadOfThem) {
  const std::string input =
      "0123456789"
      "abc\x1a"
      "def";
  MemorySource source(input, 4);
  source.setRereadable(true);
  TextReader reader(source, 6);
  char ahead[16];
  auto readAhead = [&](std::uint64_t offset) {
    const ReadResult got = reader.readAhead(offset, ahead, sizeof ahead);
    return got.failed ? std::string("(failed)") : std::string(ahead, got.count);
  };
  auto waiting = [&] { return std::string(reader.waiting().begin, reader.waiting().size()); };

  ASSERT_EQ(reader.fill(), FillStatus::kWaiting);
  EXPECT_EQ(waiting(), "0123");
  EXPECT_EQ(*reader.waiting().end, '\x1a') << "the sentinel";
  ASSERT_TRUE(reader.canReadAhead());
  EXPECT_EQ(readAhead(0), "4567");
  EXPECT_EQ(readAhead(5), "9abc");
  EXPECT_EQ(readAhead(13), "") << "the end";
  EXPECT_EQ(waiting(), "0123") << "the look-ahead moved the stream";

  reader.consume(reader.waiting().begin + 4);
  ASSERT_EQ(reader.fill(), FillStatus::kWaiting);
  EXPECT_EQ(waiting(), "4567");
  EXPECT_EQ(readAhead(2), "abc\x1a");
  reader.consume(reader.waiting().end);
  ASSERT_EQ(reader.fill(), FillStatus::kWaiting);
  ASSERT_EQ(reader.fill(), FillStatus::kWaiting) << "bytes still wait";
  EXPECT_EQ(waiting(), "89ab");
  reader.consume(reader.waiting().end);
  ASSERT_EQ(reader.fill(), FillStatus::kWaiting);
  EXPECT_EQ(waiting(),
            "c\x1a"
            "de");
  reader.consume(reader.waiting().begin + 1);  // stops at the Ctrl-Z
  EXPECT_FALSE(reader.canReadAhead());
  EXPECT_EQ(reader.fill(), FillStatus::kEnd);

  MemorySource pipe(input, 4);
  TextReader from_pipe(pipe);
  ASSERT_EQ(from_pipe.fill(), FillStatus::kWaiting);
  EXPECT_FALSE(from_pipe.canReadAhead());
  EXPECT_TRUE(from_pipe.readAhead(0, ahead, sizeof ahead).failed);
}

// fillWhole() reads on until the block is full or the input ends, so that
// a pipe's first block is more than its first read; what follows is read
// as before, and a read error on the way is reported, the block lost.
TEST(TextReaderTest, FillsAWholeBlockOnRequest) {
  const std::string input = "0123456789";
  for (const bool rereadable : {true, false}) {
    SCOPED_TRACE(rereadable ? "a file" : "a pipe");
    MemorySource source(input, 4);
    source.setRereadable(rereadable);
    TextReader reader(source, 6);
    ASSERT_EQ(reader.fillWhole(), FillStatus::kWaiting);
    EXPECT_EQ(std::string(reader.waiting().begin, reader.waiting().size()), "012345");
    EXPECT_EQ(*reader.waiting().end, '\x1a') << "the sentinel";
    if (rereadable) {
      char ahead[8];
      const ReadResult got = reader.readAhead(0, ahead, sizeof ahead);
      EXPECT_EQ(std::string(ahead, got.count), "6789") << "ahead of the whole block";
    }
    reader.consume(reader.waiting().end);
    ASSERT_EQ(reader.fill(), FillStatus::kWaiting);
    EXPECT_EQ(std::string(reader.waiting().begin, reader.waiting().size()), "6789");
    reader.consume(reader.waiting().end);
    EXPECT_EQ(reader.fill(), FillStatus::kEnd);
  }
  // Shorter than a block: the whole input, and its end, which is not asked
  // for again (at a terminal that would wait for another key).
  MemorySource short_source("abc", 1);
  TextReader short_reader(short_source, 16);
  ASSERT_EQ(short_reader.fillWhole(), FillStatus::kWaiting);
  EXPECT_EQ(std::string(short_reader.waiting().begin, short_reader.waiting().size()), "abc");
  short_reader.consume(short_reader.waiting().end);
  EXPECT_EQ(short_reader.fill(), FillStatus::kEnd);

  MemorySource failing(input, 2, 3);
  TextReader failing_reader(failing, 6);
  EXPECT_EQ(failing_reader.fillWhole(), FillStatus::kError);
  EXPECT_EQ(failing_reader.fill(), FillStatus::kError);
}

}  // namespace
}  // namespace kavro
