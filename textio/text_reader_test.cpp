// SPDX-License-Identifier: MIT
#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/memory_stream.h"
#include "scan/scan_path_testing.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// Underlying read sizes that every case is fed through, on every scanning
// path: the translation must depend on neither.
const std::vector<std::size_t> kReadSizes = {1, 7, TextReader::kBlockSize};

struct Lines {
  std::vector<std::string> lines;
  ReadStatus last = ReadStatus::kEnd;
};

Lines readAllLines(TextReader& reader, std::size_t capacity) {
  Lines out;
  std::vector<char> buffer(capacity + 1, '#');
  for (;;) {
    LineRead got = reader.readLine(buffer.data(), capacity);
    if (got.status != ReadStatus::kLine) {
      out.last = got.status;
      return out;
    }
    EXPECT_LT(got.length, capacity);
    EXPECT_EQ(buffer[got.length], '\0');
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
    out.lines.emplace_back(buffer.data(), got.length);
  }
}

// A book of many CR LF lines that straddle block boundaries, with a CR as the
// last byte of the first block.
std::string manyLines(std::string* expected) {
  std::string raw;
  for (int i = 0; raw.size() < 3 * TextReader::kBlockSize; ++i) {
    std::string text = "line " + std::to_string(i) + std::string(i % 97, 'x');
    raw += text + "\r\n";
    *expected += text + "\n";
  }
  raw.insert(TextReader::kBlockSize - 1, "\r");
  return raw;
}

TEST(TextReaderTest, TranslatesLinesWhereverReadsFall) {
  std::string big_expected;
  std::string big = manyLines(&big_expected);
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"crlf and lf ends, last line open", "A\r\nB\nC\rD"s, {"A\n", "B\n", "CD"}},
      {"ctrl-z ends the input",
       "A\n\x1a"
       "B\n"s,
       {"A\n"}},
      {"ctrl-z first",
       "\x1a"
       "A\r\n"s,
       {}},
      {"ctrl-z in mid-line", "AB\x1a\r\nC"s, {"AB"}},
      {"lone and doubled cr", "\rA\r\r\nB\r"s, {"A\n", "B"}},
      {"lone cr ending a chunk, text after it",
       std::string(63, 'a') + "\r" + std::string(99, 'b'),
       {std::string(63, 'a') + std::string(99, 'b')}},
      {"empty lines", "\r\n\n\r\n"s, {"\n", "\n", "\n"}},
      {"nul bytes are data", "\0A\0\r\n\0"s, {"\0A\0\n"s, "\0"s}},
      {"shift-jis passes unchanged",
       "\x83t\x83@\x83"
       "C\x83\x8b\r\n"s,
       {"\x83t\x83@\x83"
        "C\x83\x8b\n"s}},
  };
  for (const Case& c : cases) {
    forEachWay(kReadSizes, [&](const Way& way) {
      MemorySource source(c.input, way.read_size);
      TextReader reader(source, TextReader::kBlockSize, way.path);
      Lines got = readAllLines(reader, 500);
      EXPECT_EQ(got.lines, c.lines) << c.name << ", " << way;
      EXPECT_EQ(got.last, ReadStatus::kEnd) << c.name;
    });
  }
  forEachWay(kReadSizes, [&](const Way& way) {
    MemorySource source(big, way.read_size);
    TextReader reader(source, TextReader::kBlockSize, way.path);
    std::string joined;
    for (const std::string& line : readAllLines(reader, 500).lines) joined += line;
    EXPECT_EQ(joined, big_expected) << way;
  });
}

TEST(TextReaderTest, CutsLinesAtTheCapacity) {
  struct Case {
    std::string input;
    std::vector<std::size_t> lengths;
  };
  const Case cases[] = {
      {std::string(600, 'a') + "\r\n", {499, 102}},
      {std::string(499, 'a') + "\n", {499, 1}},
      {std::string(498, 'a') + "\n", {499}},
      {std::string(1000, 'a'), {499, 499, 2}},
  };
  for (const Case& c : cases) {
    forEachWay(kReadSizes, [&](const Way& way) {
      MemorySource source(c.input, way.read_size);
      TextReader reader(source, TextReader::kBlockSize, way.path);
      std::vector<std::size_t> lengths;
      for (const std::string& line : readAllLines(reader, 500).lines) {
        lengths.push_back(line.size());
      }
      EXPECT_EQ(lengths, c.lengths) << c.input.size() << " bytes, " << way;
    });
  }
}

TEST(TextReaderTest, ReportsReadErrorsAndKeepsReportingThem) {
  for (std::size_t fail_after : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
    MemorySource source("AB\nCD\nEF\n", 2, fail_after);
    TextReader reader(source);
    Lines got = readAllLines(reader, 500);
    EXPECT_EQ(got.last, ReadStatus::kError) << "failing after " << fail_after;
    EXPECT_LE(got.lines.size(), 1u);
    char buffer[8];
    EXPECT_EQ(reader.readLine(buffer, sizeof buffer).status, ReadStatus::kError);
  }
}

// Reads everything `source` still holds.
std::string restOf(ByteSource& source) {
  std::string rest;
  char buffer[4096];
  for (ReadResult got; (got = source.readSome(buffer, sizeof buffer)).count > 0;) {
    rest.append(buffer, got.count);
  }
  return rest;
}

TEST(TextReaderTest, ReadsNamesWithoutReadingPastThem) {
  struct Expected {
    NameStatus status;
    std::string name;
  };
  struct Case {
    const char* title;
    std::string input;
    std::vector<Expected> names;
    std::string rest;  // what the source still holds after the names
  };
  const std::string longest(9, 'n');
  const std::vector<Case> cases = {
      {"crlf and lf",
       "book.txt\r\nout.csv\nA\r\nB\n",
       {{NameStatus::kName, "book.txt"}, {NameStatus::kName, "out.csv"}},
       "A\r\nB\n"},
      {"empty name",
       "\r\nx",
       {{NameStatus::kName, ""}, {NameStatus::kName, "x"}, {NameStatus::kEnd, ""}},
       ""},
      {"nothing at all", "", {{NameStatus::kEnd, ""}}, ""},
      {"ctrl-z before a name",
       "\x1a"
       "a\n",
       {{NameStatus::kEnd, ""}},
       "a\n"},
      {"longest that fits", longest + "\n", {{NameStatus::kName, longest}}, ""},
      {"cr before the line end kept in the source",
       "a\r\rb\r\nc",
       {{NameStatus::kName, "ab"}},
       "c"},
      {"too long as soon as a byte too many comes",
       longest + "n\r\nnext\n",
       {{NameStatus::kTooLong, ""}},
       "\r\nnext\n"},
      {"megabytes without a line end",
       std::string(3 << 20, 'n'),
       {{NameStatus::kTooLong, ""}},
       std::string((3 << 20) - 10, 'n')},
      {"nul kept", "a\0b\n"s, {{NameStatus::kName, "a\0b"s}}, ""},
  };
  for (const Case& c : cases) {
    forEachWay(kReadSizes, [&](const Way& way) {
      MemorySource source(c.input, way.read_size);
      TextReader reader(source, TextReader::kBlockSize, way.path);
      for (const Expected& want : c.names) {
        char buffer[10];
        NameRead got = reader.readName(buffer, sizeof buffer);
        EXPECT_EQ(got.status, want.status) << c.title << ", " << way;
        if (want.status == NameStatus::kName) {
          EXPECT_EQ(std::string(buffer, got.length), want.name) << c.title << ", " << way;
          EXPECT_EQ(buffer[got.length], '\0') << c.title;
        }
      }
      EXPECT_EQ(restOf(source), c.rest) << c.title << ", " << way;
    });
  }
}

TEST(TextReaderTest, ReadNameReportsErrors) {
  MemorySource source("abc", 1, 2);
  TextReader reader(source);
  char buffer[10];
  EXPECT_EQ(reader.readName(buffer, sizeof buffer).status, NameStatus::kError);
}

TEST(TextReaderTest, OpensOnlyReadableFiles) {
  const std::string name = ::testing::TempDir() + "text_reader_test_book.txt";
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("A\r\n", file);
  std::fclose(file);

  TextReader reader;
  char buffer[4];
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer).status, ReadStatus::kEnd);
  EXPECT_FALSE(reader.open(""));
  EXPECT_FALSE(reader.open(::testing::TempDir()));
  EXPECT_FALSE(reader.open(name + ".missing"));
  EXPECT_FALSE(reader.open(name + "\0.missing"s));
  ASSERT_TRUE(reader.open(name));
  LineRead got = reader.readLine(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got.length), "A\n");
  reader.close();
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer).status, ReadStatus::kEnd);
  std::remove(name.c_str());
}

}  // namespace
}  // namespace kavro
