// SPDX-License-Identifier: MIT
#include "textio/line_reader.h"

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
constexpr std::size_t kLargeRead = 256 * 1024;
const std::vector<std::size_t> kReadSizes = {1, 7, kLargeRead};

// How names reach the reader: from a pipe or a file, which readName() reads a
// byte at a time, or from a console, a line at a time, in reads of at most
// `read_size` bytes (the reader's own block holds LineReader::kBlockSize).
struct NameSource {
  const char* name;
  bool line_at_a_time;
  std::size_t read_size;
};
const NameSource kNameSources[] = {
    {"a pipe", false, kLargeRead},
    {"a console, whole lines", true, kLargeRead},
    {"a console, reads of 7", true, 7},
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
std::vector<Got> readAllNames(LineReader& reader, std::size_t capacity, NameStatus* last) {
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
  for (int i = 0; raw.size() < 3 * LineReader::kBlockSize; ++i) {
    std::string text = "line " + std::to_string(i) + std::string(i % 97, 'x');
    raw += text + "\r\n";
    expected->push_back(text);
  }
  const std::size_t cr_at = LineReader::kBlockSize - 1;
  return raw.substr(0, cr_at) + '\r' + raw.substr(cr_at);
}

TEST(LineReaderTest, TranslatesNamesWhereverReadsFall) {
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
        LineReader reader(source, path);
        NameStatus last = NameStatus::kName;
        EXPECT_EQ(readAllNames(reader, 500, &last), c.names) << c.name << ", from " << from.name;
        EXPECT_EQ(last, NameStatus::kEnd) << c.name << ", from " << from.name;
      });
    }
  }
}

// The smallest buffers: with room for the NUL alone, only an empty name
// fits; with none at all, every line is too long, and each read takes one
// byte of it, so that a read always moves on.
TEST(LineReaderTest, TheSmallestBuffers) {
  struct Case {
    std::size_t capacity;
    const char* input;
    std::vector<Got> names;
  };
  const Got too_long = {NameStatus::kTooLong, ""};
  const Case cases[] = {
      {0, "", {}},
      {0, "\n", {too_long}},
      {0, "ab\r\n", {too_long, too_long, too_long}},
      {1,
       "\r\na\r\n\n",
       {{NameStatus::kName, ""}, too_long, {NameStatus::kName, ""}, {NameStatus::kName, ""}}},
      {2, "a\nbcd", {{NameStatus::kName, "a"}, too_long, {NameStatus::kName, "d"}}},
  };
  for (const Case& c : cases) {
    forEachPath([&](ScanPath path) {
      MemorySource source(c.input);
      LineReader reader(source, path);
      NameStatus last = NameStatus::kName;
      EXPECT_EQ(readAllNames(reader, c.capacity, &last), c.names)
          << "capacity " << c.capacity << ", input " << ::testing::PrintToString(c.input);
      EXPECT_EQ(last, NameStatus::kEnd);
    });
  }
}

// A read error ends the input, and every later read reports it again.
TEST(LineReaderTest, ReportsReadErrorsAndKeepsReportingThem) {
  for (const FailingRead& c : failingReads()) {
    MemorySource names_source(c.input, c.read_size, c.fail_after);
    LineReader names_reader(names_source);
    NameStatus last = NameStatus::kName;
    EXPECT_LE(readAllNames(names_reader, 500, &last).size(), 1u);
    EXPECT_EQ(last, NameStatus::kError) << "failing after " << c.fail_after;
    char buffer[8];
    EXPECT_EQ(names_reader.readName(buffer, sizeof buffer).status, NameStatus::kError);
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

TEST(LineReaderTest, ReadsNamesWithoutReadingPastThem) {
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
      LineReader reader(source, way.path);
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

// A source that counts the reads asked of it once it has reported its end:
// at a terminal each would wait for another key.
class CountingSource final : public ByteSource {
 public:
  CountingSource(std::string_view data, bool line_at_a_time) : memory_(data) {
    memory_.setLineAtATime(line_at_a_time);
  }
  [[nodiscard]] ReadResult readSome(char* buffer, std::size_t capacity) override {
    if (ended_) ++reads_after_end_;
    const ReadResult got = memory_.readSome(buffer, capacity);
    ended_ = ended_ || got.count == 0;
    return got;
  }
  [[nodiscard]] std::size_t lineSafeReadSize() const override { return memory_.lineSafeReadSize(); }
  int readsAfterEnd() const { return reads_after_end_; }
  std::string rest() { return restOf(memory_); }

 private:
  MemorySource memory_;
  bool ended_ = false;
  int reads_after_end_ = 0;
};

// What a terminal's user typed is dropped to its line's end after a name too
// long or a Ctrl-Z, and Enter is a line of its own; nothing past them is
// taken, and once the input has ended nothing more is asked of it.
TEST(LineReaderTest, DropsALinesRestAndWaitsForEnter) {
  enum Step { kName, kDrop, kEnter };
  struct Case {
    const char* title;
    std::string input;
    std::vector<Step> steps;
    std::string rest;  // what the source still holds afterwards
  };
  const std::vector<Case> cases = {
      {"the rest of a name too long", "abcdefgh\r\nnext\n", {kName, kDrop}, "next\n"},
      {"what follows a ctrl-z",
       "ab\x1a"
       "cd\r\nnext\n",
       {kName, kDrop},
       "next\n"},
      {"a line that has ended loses nothing", "ab\r\nnext\n", {kName, kDrop}, "next\n"},
      {"enter after a name", "ab\r\nanything\r\nnext\n", {kName, kEnter}, "next\n"},
      {"enter after a ctrl-z", "ab\x1a\r\nx\r\nnext\n", {kName, kDrop, kEnter}, "next\n"},
      {"enter at the start", "\r\nnext\n", {kEnter}, "next\n"},
      {"the end of input is final", "abcdefgh", {kName, kDrop, kEnter, kDrop}, ""},
      {"the end after a name", "ab", {kName, kName, kEnter}, ""},
      {"enter where the input ends", "", {kEnter, kEnter}, ""},
  };
  for (const Case& c : cases) {
    for (bool line_at_a_time : {false, true}) {
      SCOPED_TRACE(std::string(c.title) + (line_at_a_time ? ", a console" : ", a terminal"));
      CountingSource source(c.input, line_at_a_time);
      LineReader reader(source);
      for (Step step : c.steps) {
        char buffer[5];
        switch (step) {
          case kName:
            (void)reader.readName(buffer, sizeof buffer);
            break;
          case kDrop:
            reader.dropRestOfLine();
            break;
          case kEnter:
            reader.waitForEnter();
            break;
        }
      }
      EXPECT_EQ(source.readsAfterEnd(), 0);
      EXPECT_EQ(source.rest(), c.rest);
    }
  }
}

}  // namespace
}  // namespace kavro
