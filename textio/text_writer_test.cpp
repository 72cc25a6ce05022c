// SPDX-License-Identifier: MIT
#include "textio/text_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/memory_stream.h"

namespace kavro {
namespace {

using namespace std::string_literals;

TEST(TextWriterTest, WritesLfAsCrLf) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const std::string long_line(3 * TextWriter::kBufferSize + 5, 'x');
  const Case cases[] = {
      {"", ""},
      {"X,Y\n", "X,Y\r\n"},
      {"A\r\nB", "A\r\r\nB"},
      {"\n\n", "\r\n\r\n"},
      {"\0\x1a\n"s, "\0\x1a\r\n"s},
      {long_line + "\n" + long_line, long_line + "\r\n" + long_line},
  };
  for (const Case& c : cases) {
    MemorySink sink;
    {
      TextWriter writer(sink);
      writer.write(c.text);
      EXPECT_TRUE(writer.flush());
    }
    EXPECT_EQ(sink.bytes(), c.bytes) << c.text.size() << " bytes";
  }
}

TEST(TextWriterTest, WriteLineEndsTheTextWithCrLf) {
  MemorySink sink;
  TextWriter writer(sink);
  writer.writeLine(std::string(42, '*'));
  writer.writeLine("");
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), std::string(42, '*') + "\r\n\r\n");
}

TEST(TextWriterTest, KeepsEverySmallWriteAcrossBufferBoundaries) {
  MemorySink sink;
  std::string expected;
  {
    TextWriter writer(sink);
    for (int i = 0; expected.size() < 3 * TextWriter::kBufferSize; ++i) {
      std::string text = std::to_string(i) + (i % 3 == 2 ? "\n" : ",");
      writer.write(text);
      expected += std::to_string(i) + (i % 3 == 2 ? "\r\n" : ",");
    }
  }  // destruction flushes
  EXPECT_EQ(sink.bytes(), expected);
}

// A writer is good until a write or a cut-back fails, and failed from then
// on: nothing else, such as flushing or having written nothing yet, makes it
// fail.
TEST(TextWriterTest, AFailedWriteIsReportedAndSticks) {
  MemorySink sink(10);
  TextWriter writer(sink);
  EXPECT_FALSE(writer.failed()) << "a new writer";
  EXPECT_TRUE(writer.flush()) << "nothing written yet";
  writer.write("short\n");
  EXPECT_TRUE(writer.flush());
  EXPECT_TRUE(writer.flush()) << "flushed twice";
  EXPECT_FALSE(writer.failed());
  writer.write("this no longer fits\n");
  EXPECT_FALSE(writer.failed());  // still buffered
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  writer.write("x");
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(sink.bytes().substr(0, 7), "short\r\n");
  EXPECT_EQ(sink.bytes().find('x'), std::string::npos) << "written after the failure";
}

// Cut back, a file drops what is past the length and is written on from
// there; a pipe cannot be cut back, and the writer has failed.
TEST(TextWriterTest, CutsBackWhereTheSinkCanAndFailsWhereItCannot) {
  for (bool cut_backable : {true, false}) {
    MemorySink sink;
    sink.setCutBackable(cut_backable);
    TextWriter writer(sink);
    writer.write("abc\n");
    EXPECT_EQ(writer.canCutBack(), cut_backable);
    EXPECT_EQ(writer.cutBack(2), cut_backable);
    EXPECT_EQ(writer.failed(), !cut_backable);
    writer.write("d");
    EXPECT_EQ(writer.position(), cut_backable ? 3u : 6u);
    EXPECT_EQ(writer.flush(), cut_backable);
    EXPECT_EQ(sink.bytes(), cut_backable ? "abd" : "abc\r\n");
  }
}

TEST(TextWriterTest, ReservedOutputIsWrittenOnlyOnceCommitted) {
  MemorySink sink;
  TextWriter writer(sink);
  writer.write("head\n");
  char* at = writer.reserve(0, 8);
  std::memcpy(at, "abcdefgh", 8);
  writer.commit(3);  // "abc" is output; "defgh" is kept
  // Asking for more than the buffer holds empties it and grows it, keeping
  // the uncommitted bytes in front.
  at = writer.reserve(5, 2 * TextWriter::kBufferSize);
  EXPECT_EQ(sink.bytes(), "head\r\nabc");
  EXPECT_EQ(std::string(at, 5), "defgh");
  std::memset(at + 5, 'x', 2 * TextWriter::kBufferSize);
  writer.commit(5 + 2 * TextWriter::kBufferSize);
  at = writer.reserve(0, 4);
  std::memcpy(at, "lost", 4);  // never committed
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes(), "head\r\nabcdefgh" + std::string(2 * TextWriter::kBufferSize, 'x'));
}

}  // namespace
}  // namespace kavro
