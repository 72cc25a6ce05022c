#include "textio/text_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "textio/memory_stream.h"
#include "textio/text_reader.h"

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

TEST(TextWriterTest, AFailedWriteIsReportedAndSticks) {
  MemorySink sink(10);
  TextWriter writer(sink);
  writer.write("short\n");
  EXPECT_TRUE(writer.flush());
  writer.write("this no longer fits\n");
  EXPECT_FALSE(writer.failed());  // still buffered
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  writer.write("x");
  EXPECT_FALSE(writer.close());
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

std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + leaf; }

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextWriterTest, CreateEmptiesOnlyAFileThatIsNotTheInput) {
  const std::string book = tempPath("text_writer_test_book.txt");
  const std::string csv = tempPath("text_writer_test_out.csv");
  writeFile(book, "A\r\nB\r\nC\r\n");
  writeFile(csv, "old contents");
  TextReader input;
  ASSERT_TRUE(input.open(book));

  TextWriter writer;
  EXPECT_EQ(writer.create(book, input.file().identity()), CreateResult::kSameFileAsInput);
  EXPECT_EQ(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(writer.create(tempPath("no-such-folder/out.csv"), input.file().identity()),
            CreateResult::kCannotCreate);
  EXPECT_EQ(writer.create(csv + "\0x"s, input.file().identity()), CreateResult::kCannotCreate);

  ASSERT_EQ(writer.create(csv, input.file().identity()), CreateResult::kCreated);
  EXPECT_EQ(readFile(csv), "");
  writer.write("X\n");
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readFile(csv), "X\r\n");
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// When the book's identity cannot be learnt, no file is emptied: it might be
// the book under another name.
TEST(TextWriterTest, CreateEmptiesNothingWhenTheInputIsUnknown) {
  const std::string csv = tempPath("text_writer_test_unknown.csv");
  writeFile(csv, "old contents");
  TextWriter writer;
  EXPECT_EQ(writer.create(csv, FileIdentity{}), CreateResult::kSameFileAsInput);
  EXPECT_EQ(readFile(csv), "old contents");
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace kavro
