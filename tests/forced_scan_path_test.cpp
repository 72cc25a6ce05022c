// SPDX-License-Identifier: MIT
// The tool forced onto each scanning path by KAVRO2CSV_SCAN_PATH, as a user
// sending a bug report would run it: every path, and every name that forces
// none (unknown, or a path this processor lacks, which the tool ignores),
// converts a book of every kind of line to the same CSV bytes. The variable
// reaches the tool through its runner too (Wine, qemu).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/repeated.h"

namespace kavro::testing {
namespace {

using namespace std::string_literals;

std::string withoutCrs(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A book and the CSV it converts to, built side by side: entries mostly of
// CR LF lines, which the wide paths take 64 bytes at a time, among LF and
// CR CR LF line ends, lone CRs, empty lines, NUL bytes, Shift-JIS, lines
// longer than the tool's blocks and buffers, and after them an unfinished
// entry and a Ctrl-Z with lines behind it.
struct MixedBook {
  std::string book;
  std::string csv;
};

MixedBook mixedBook() {
  const std::vector<std::string> texts = {
      "Yamada Taro",
      "",
      "03-1234-5678",
      "a\rlone CR",
      "nul\0in it"s,
      "\x83t\x83@\x83"
      "C",
      "quote \" and comma ,",
      std::string(61, 'x'),
      "",
  };
  const std::string line_ends[] = {"\r\n", "\n", "\r\r\n"};
  const std::map<int, std::string> long_lines = {
      {700, repeated("long\rline ", 40000)},  // longer than a block of the book
      {1401, std::string(70000, 'L')},
      {2102, repeated("\0x"s, 600000)},  // longer than the CSV buffer
  };
  MixedBook mixed;
  for (int entry = 0; entry < 3000; ++entry) {
    for (int line = 0; line < 3; ++line) {
      const int n = 3 * entry + line;
      const auto long_line = long_lines.find(n);
      const std::string& text =
          long_line != long_lines.end() ? long_line->second : texts[(7 * n / 5) % texts.size()];
      mixed.book += text + (entry % 4 == 0 ? line_ends[n % 3] : "\r\n");
      const std::string column = withoutCrs(text);
      mixed.csv += line < 2 ? (column.empty() ? " " : column) + "," : column + "\r\n";
    }
  }
  mixed.book +=
      "unfinished\r\nentry\r\n\x1a"
      "after\r\nthe\r\nend\r\n";
  return mixed;
}

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// What KAVRO2CSV_SCAN_PATH is set to: each path's name, names that force no
// path, and not set at all.
struct Forcing {
  const char* test_name;
  std::optional<std::string> value;
};

const Forcing kForcings[] = {
    {"portable", "portable"},
    {"sse2", "sse2"},
    {"neon", "neon"},
    {"avx2", "avx2"},
    {"avx512", "avx512"},
    {"unknown", "no-such-path"},
    {"empty", ""},
    {"unset", std::nullopt},
};

void PrintTo(const Forcing& forcing, std::ostream* os) { *os << forcing.test_name; }

class ForcedScanPathTest : public ::testing::TestWithParam<Forcing> {};

TEST_P(ForcedScanPathTest, WritesTheSameCsv) {
  static const MixedBook mixed = mixedBook();
  const ScopedVariable forced("KAVRO2CSV_SCAN_PATH", GetParam().value);
  const std::string folder = makeTempFolder();
  writeFile(folder + "/book.txt", mixed.book);
  ProgramRun run = runTool(folder, "book.txt\r\nout.csv\r\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, askBookBytes() + askCsvBytes());
  EXPECT_EQ(run.errors, "");
  const std::string csv = readFile(folder + "/out.csv");
  EXPECT_SAME_BYTES(csv, mixed.csv);
  removeTree(folder);
}

INSTANTIATE_TEST_SUITE_P(Paths, ForcedScanPathTest, ::testing::ValuesIn(kForcings),
                         [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace kavro::testing
