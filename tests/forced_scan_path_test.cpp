// SPDX-License-Identifier: MIT
// The tool forced onto each scanning path by KAVRO2CSV_SCAN_PATH, as a user
// sending a bug report would run it: every path, and every name that forces
// none (unknown, or a path this processor lacks, which the tool ignores),
// converts a book of every kind of line to the same CSV bytes, and says on
// standard error which path was in effect. A path the tool's processor lacks
// is skipped with the reason, once its CSV is checked. The variable reaches
// the tool through its runner too (Wine, qemu).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/repeated.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

using namespace std::string_literals;

std::string withoutCrs(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A book and the CSV that the rules' model makes of it: entries mostly of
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
    }
  }
  mixed.book +=
      "unfinished\r\nentry\r\n\x1a"
      "after\r\nthe\r\nend\r\n";
  mixed.csv = model::csv(mixed.book);  // the same on every path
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

// What the tool said on standard error about the scanning path: the path
// in effect, and what it made of the variable. Its processor decides which
// paths it has (under an emulator, not necessarily the test's), so the test
// learns that from the tool alone.
struct Notice {
  std::string path;  // the path in effect
  std::string why;   // the rest, in parentheses
};

// The notice in the tool's standard error, which holds that one line (with
// CR LF from the Windows build), or nothing when there is none.
std::optional<Notice> noticeIn(const std::string& errors) {
  const std::string line = withoutCrs(errors);
  const std::string start = "kavro2csv: scanning path ";
  if (line.size() < start.size() + 1 || line.compare(0, start.size(), start) != 0 ||
      line.back() != '\n' || line.find('\n') != line.size() - 1) {
    return std::nullopt;
  }
  const std::size_t space = line.find(' ', start.size());
  if (space == std::string::npos) return std::nullopt;
  return Notice{line.substr(start.size(), space - start.size()),
                line.substr(space + 1, line.size() - space - 2)};
}

// Runs the tool on `book` with KAVRO2CSV_SCAN_PATH as `forced`.
ProgramRun runForced(const std::optional<std::string>& forced, const std::string& book,
                     std::string* csv) {
  const ScopedVariable variable("KAVRO2CSV_SCAN_PATH", forced);
  const std::string folder = makeTempFolder();
  writeFile(folder + "/book.txt", book);
  ProgramRun run = runTool(folder, "book.txt\r\nout.csv\r\n");
  *csv = readFile(folder + "/out.csv");
  removeTree(folder);
  return run;
}

// The path the tool picks by itself, as it names it when the variable names
// no path.
const std::string& unforcedPath() {
  static const std::string path = [] {
    std::string csv;
    const ProgramRun run = runForced("no-such-path", "A\r\nB\r\nC\r\n", &csv);
    const std::optional<Notice> notice = noticeIn(run.errors);
    return notice ? notice->path : "(no notice: " + run.errors + ")";
  }();
  return path;
}

// What KAVRO2CSV_SCAN_PATH is set to: each path's name, names that force no
// path, and not set at all.
struct Forcing {
  const char* test_name;
  std::optional<std::string> value;
  bool names_a_path;
};

const Forcing kForcings[] = {
    {"portable", "portable", true}, {"sse2", "sse2", true},
    {"neon", "neon", true},         {"avx2", "avx2", true},
    {"avx512", "avx512", true},     {"unknown", "no-such-path", false},
    {"empty", "", false},           {"unset", std::nullopt, false},
};

void PrintTo(const Forcing& forcing, std::ostream* os) { *os << forcing.test_name; }

class ForcedScanPathTest : public ::testing::TestWithParam<Forcing> {};

TEST_P(ForcedScanPathTest, WritesTheSameCsvAndNamesThePath) {
  static const MixedBook mixed = mixedBook();
  const Forcing& forcing = GetParam();
  std::string csv;
  const ProgramRun run = runForced(forcing.value, mixed.book, &csv);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_SAME_BYTES(run.console, askBookBytes() + askCsvBytes());
  EXPECT_SAME_BYTES(csv, mixed.csv);
  if (!forcing.value) {
    EXPECT_SAME_BYTES(run.errors, "") << "standard error is empty when the variable is not set";
    return;
  }
  const std::optional<Notice> notice = noticeIn(run.errors);
  ASSERT_TRUE(notice) << "standard error is not one line naming the path: \"" << run.errors << '"';
  const std::string ignored = "(KAVRO2CSV_SCAN_PATH \"" + *forcing.value + "\" ignored: ";
  if (!forcing.names_a_path) {
    EXPECT_EQ(notice->path, unforcedPath());
    EXPECT_EQ(notice->why, ignored + "no such path)");
    return;
  }
  if (notice->why == "(set by KAVRO2CSV_SCAN_PATH)") {
    EXPECT_EQ(notice->path, *forcing.value) << "the path in effect is the one named";
    return;
  }
  // Ignored: the tool's own pick runs instead, which it could have been
  // forced onto, and the path named is one this tool lacks.
  EXPECT_EQ(notice->path, unforcedPath());
  EXPECT_NE(*forcing.value, unforcedPath()) << "the path the tool picks by itself is ignored";
  EXPECT_NE(*forcing.value, "portable") << "every processor has the portable path";
  const std::string processor_lacks = ignored + "this processor lacks it)";
  const std::string build_lacks = ignored + "this build lacks it)";
  ASSERT_TRUE(notice->why == processor_lacks || notice->why == build_lacks) << notice->why;
  GTEST_SKIP() << *forcing.value << ": "
               << notice->why.substr(ignored.size(), notice->why.size() - ignored.size() - 1)
               << " (the CSV was checked on " << notice->path << ")";
}

INSTANTIATE_TEST_SUITE_P(Paths, ForcedScanPathTest, ::testing::ValuesIn(kForcings),
                         [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace kavro::testing
