// SPDX-License-Identifier: MIT
#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory_stream.h"
#include "scan/scan_path_testing.h"
#include "tests/failure_messages.h"
#include "tests/rules_model.h"
#include "textio/dos_text_testing.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// Underlying read sizes that every case is fed through, on every scanning
// path: the translation must depend on neither.
const std::vector<std::size_t> kReadSizes = {1, 7, TextReader::kBlockSize};

// How names reach the reader: from a pipe or a file, which readName() reads a
// byte at a time, or from a console, a line at a time; in reads of at most
// `read_size` bytes, into blocks of `block_size`.
struct NameSource {
  const char* name;
  bool line_at_a_time;
  std::size_t read_size;
  std::size_t block_size;
};
const NameSource kNameSources[] = {
    {"a pipe", false, TextReader::kBlockSize, TextReader::kBlockSize},
    {"a console, whole lines", true, TextReader::kBlockSize, TextReader::kBlockSize},
    {"a console, reads of 7", true, 7, TextReader::kBlockSize},
    {"a console, blocks of 256", true, TextReader::kBlockSize, 256},
};

// What one readName() gave: a name, or a name too long, which has none.
struct Got {
  NameStatus status;
  std::string name;
  bool operator==(const Got&) const = default;
};
void PrintTo(const Got& got, std::ostream* os) {
  if (got.status == NameStatus::kTooLong) {
    *os << "(too long)";
  } else {
    *os << '"' << got.name << '"';
  }
}

std::vector<Got> names(const std::vector<std::string>& texts) {
  std::vector<Got> all;
  for (const std::string& text : texts) all.push_back({NameStatus::kName, text});
  return all;
}

// Reads names into a buffer of `capacity` bytes until the input ends or
// fails; `last` says which.
std::vector<Got> readAllNames(TextReader& reader, std::size_t capacity, NameStatus* last) {
  std::vector<Got> got;
  std::vector<char> buffer(capacity + 1, '#');
  for (;;) {
    NameRead read = reader.readName(buffer.data(), capacity);
    if (read.status == NameStatus::kEnd || read.status == NameStatus::kError) {
      *last = read.status;
      return got;
    }
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
    if (read.status == NameStatus::kTooLong) {
      got.push_back({NameStatus::kTooLong, ""});
      continue;
    }
    EXPECT_LT(read.length, capacity);
    EXPECT_EQ(buffer[read.length], '\0');
    got.push_back({NameStatus::kName, std::string(buffer.data(), read.length)});
  }
}

// Three blocks' worth of CR LF lines of many lengths, so that reads of any
// size end everywhere in them; one line's CR is doubled.
std::string manyLines(std::vector<std::string>* expected) {
  std::string raw;
  for (int i = 0; raw.size() < 3 * TextReader::kBlockSize; ++i) {
    std::string text = "line " + std::to_string(i) + std::string(i % 97, 'x');
    raw += text + "\r\n";
    expected->push_back(text);
  }
  const std::size_t cr_at = TextReader::kBlockSize - 1;
  return raw.substr(0, cr_at) + '\r' + raw.substr(cr_at);
}

TEST(TextReaderTest, TranslatesNamesWhereverReadsFall) {
  std::vector<std::string> big_expected;
  const std::string big = manyLines(&big_expected);
  const std::string a255(255, 'a');  // a console block of 256 ends after it
  struct Case {
    const char* name;
    std::string input;
    std::vector<Got> names;
  };
  std::vector<Case> cases;
  for (const DosText& text : dosTexts()) {
    std::vector<std::string> lines = model::lines(text.raw);
    for (std::string& line : lines) {
      if (line.back() == '\n') line.pop_back();
    }
    cases.push_back({text.name, text.raw, names(lines)});
  }
  const std::vector<Case> edges = {
      {"cr ending a block, lf in the next", a255 + "\r\nb", names({a255, "b"})},
      {"cr ending a block, text in the next", a255 + "\rcc\n", names({a255 + "cc"})},
      {"crs across a block's end", a255.substr(1) + "\r\r\r\nb", names({a255.substr(1), "b"})},
      {"many lines", big, names(big_expected)},
      // A name too long is left as soon as its first byte too many has come;
      // the next read goes on with the rest of its line.
      {"one byte too long, then the line's rest",
       std::string(600, 'a') + "\r\nb",
       {{NameStatus::kTooLong, ""},
        {NameStatus::kName, std::string(100, 'a')},
        {NameStatus::kName, "b"}}},
      {"longest that fits", std::string(499, 'a') + "\n", names({std::string(499, 'a')})},
      {"one byte too long, the line end left",
       std::string(500, 'a') + "\n",
       {{NameStatus::kTooLong, ""}, {NameStatus::kName, ""}}},
      {"twice too long",
       std::string(1000, 'a'),
       {{NameStatus::kTooLong, ""}, {NameStatus::kTooLong, ""}}},
  };
  cases.insert(cases.end(), edges.begin(), edges.end());
  for (const Case& c : cases) {
    for (const NameSource& from : kNameSources) {
      forEachPath([&](ScanPath path) {
        MemorySource source(c.input, from.read_size);
        source.setLineAtATime(from.line_at_a_time);
        TextReader reader(source, from.block_size, path);
        NameStatus last = NameStatus::kName;
        EXPECT_EQ(readAllNames(reader, 500, &last), c.names) << c.name << ", from " << from.name;
        EXPECT_EQ(last, NameStatus::kEnd) << c.name << ", from " << from.name;
      });
    }
  }
}

// A read error ends the input, for names and blocks alike, and every later
// read reports it again.
TEST(TextReaderTest, ReportsReadErrorsAndKeepsReportingThem) {
  struct Case {
    std::string input;
    std::size_t read_size;
    std::size_t fail_after;
  };
  const Case cases[] = {
      {"AB\nCD\nEF\n", 2, 0},
      {"AB\nCD\nEF\n", 2, 3},
      {"AB\nCD\nEF\n", 2, 5},
      {"abc", 1, 2},
  };
  for (const Case& c : cases) {
    MemorySource names_source(c.input, c.read_size, c.fail_after);
    TextReader names_reader(names_source);
    NameStatus last = NameStatus::kName;
    EXPECT_LE(readAllNames(names_reader, 500, &last).size(), 1u);
    EXPECT_EQ(last, NameStatus::kError) << "failing after " << c.fail_after;
    char buffer[8];
    EXPECT_EQ(names_reader.readName(buffer, sizeof buffer).status, NameStatus::kError);
    EXPECT_EQ(names_reader.fill(), FillStatus::kError);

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
    EXPECT_EQ(blocks_reader.readName(buffer, sizeof buffer).status, NameStatus::kError);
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

}  // namespace
}  // namespace kavro
