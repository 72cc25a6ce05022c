// Whole-program cases: each sets up a folder, runs the built tool there with
// the given standard input, and compares the console bytes, the exit status
// and every file left in the folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/console_texts.h"
#include "tests/program_runner.h"

namespace kavro::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

const std::string kAskBook = line(texts::kShiftJis.frame_edge) + line(texts::kShiftJis.frame_side) +
                             line(texts::kShiftJis.title) + line(texts::kShiftJis.frame_side) +
                             line(texts::kShiftJis.frame_edge) + line(texts::kShiftJis.spacer) +
                             line(texts::kShiftJis.ask_book_name) + line(texts::kShiftJis.spacer);
const std::string kAskCsv =
    line(texts::kShiftJis.spacer) + line(texts::kShiftJis.ask_csv_name) + line(texts::kShiftJis.spacer);
std::string message(std::string_view text) { return line(texts::kShiftJis.spacer) + line(text); }

const std::string kBook = "Yamada Taro\r\nTokyo\r\n03-1234-5678\r\nA\r\nB\r\nC\r\n";
const std::string kCsv = "Yamada Taro,Tokyo,03-1234-5678\r\nA,B,C\r\n";
const std::string kName99(99, 'n');
const std::string kName100(100, 'n');

struct ProgramCase {
  const char* name;
  Files before;           // files in the folder before the run
  std::string input;      // standard input
  std::string console;    // expected standard output
  int status;             // expected exit status
  Files after;            // every file expected in the folder after the run
  const char* not_on_windows = nullptr;  // why the case cannot exist there
  void (*prepare)(const std::string& folder) = nullptr;
  std::vector<std::string> args = {};
  bool only_on_windows = false;  // a Windows device name, a plain file elsewhere
  RunOptions options = {};
};

void linkBookSymbolically(const std::string& folder) {
  ASSERT_EQ(symlink("book.txt", (folder + "/link.csv").c_str()), 0);
}

void linkBookHard(const std::string& folder) {
  ASSERT_EQ(link((folder + "/book.txt").c_str(), (folder + "/hard.csv").c_str()), 0);
}

void makeSubfolder(const std::string& folder) {
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
}

// The book may be read by anyone and written by no one.
void makeBookReadOnly(const std::string& folder) {
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod((folder + "/book.txt").c_str(), 0444), 0);
}

// Runs the tool as an ordinary user, whom file permissions bind.
void runAsOrdinaryUser() {
  constexpr uid_t kNobody = 65534;
  if (geteuid() == 0 && !testingWindowsBuild() &&
      (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    _exit(125);
  }
}

// Files may not grow past 100 KiB, as after `ulimit -f 100`.
constexpr std::size_t kFileSizeLimit = 100 * 1024;
void limitFileSize() {
  rlimit limit{kFileSizeLimit, kFileSizeLimit};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}
const std::string kLargeBook = repeated("A\r\nB\r\nC\r\n", 30000);
const std::string kLargeCsv = repeated("A,B,C\r\n", 30000);
// Lines longer than the tool's buffers, in every place of an
// entry, and an unfinished entry of them at the end.
const std::string kLongLine = repeated("long\rline ", 100000);
const std::string kLongText = repeated("longline ", 100000);
const std::string kLongLinesBook = kLongLine + "\r\nB\r\nC\r\nA\r\n" + kLongLine + "\r\n" +
                                   kLongLine + "\r\nD\r\n" + kLongLine;
const std::string kLongLinesCsv = kLongText + ",B,C\r\nA," + kLongText + "," + kLongText + "\r\n";

const ProgramCase kCases[] = {
    {"Converts", {{"book.txt", kBook}}, "book.txt\r\nout.csv\r\n", kAskBook + kAskCsv, 0,
     {{"book.txt", kBook}, {"out.csv", kCsv}}},
    {"NamesEndedByLfAndArgumentsIgnored", {{"book.txt", kBook}}, "book.txt\nout.csv\n",
     kAskBook + kAskCsv, 0, {{"book.txt", kBook}, {"out.csv", kCsv}}, nullptr, nullptr,
     {"--help", "other.txt"}},
    {"NameUsedAsTyped", {{"book.txt", kBook}}, "book.txt\nout\n", kAskBook + kAskCsv, 0,
     {{"book.txt", kBook}, {"out", kCsv}}},
    {"ReplacesAnExistingCsv", {{"book.txt", kBook}, {"out.csv", std::string(5000, 'o')}},
     "book.txt\nout.csv\n", kAskBook + kAskCsv, 0, {{"book.txt", kBook}, {"out.csv", kCsv}}},
    {"EntryDetailsByteForByte",
     {{"b", "\r\nB\r\n\0C\r\n"s + std::string(800, 'x') + "\r\n,\x83t\r\nlast\x1a\r\nZ"}},
     "b\nc\n", kAskBook + kAskCsv, 0,
     {{"b", "\r\nB\r\n\0C\r\n"s + std::string(800, 'x') + "\r\n,\x83t\r\nlast\x1a\r\nZ"},
      {"c", " ,B,\0C\r\n"s + std::string(800, 'x') + ",,\x83t,last"}}},
    {"LongLines", {{"book.txt", kLongLinesBook}}, "book.txt\nout.csv\n", kAskBook + kAskCsv, 0,
     {{"book.txt", kLongLinesBook}, {"out.csv", kLongLinesCsv}}},
    {"EmptyBookGivesEmptyCsv", {{"book.txt", ""}}, "book.txt\nout.csv\n",
     kAskBook + kAskCsv, 0, {{"book.txt", ""}, {"out.csv", ""}}},
    {"NinetyNineByteNames", {{kName99, "A\nB\nC\n"}}, kName99 + "\n" + kName99 + "x\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.name_too_long), 1, {{kName99, "A\nB\nC\n"}}},
    {"NinetyNineByteNamesConvert", {{kName99, "A\nB\nC\n"}}, kName99 + "\nout.csv\n",
     kAskBook + kAskCsv, 0, {{kName99, "A\nB\nC\n"}, {"out.csv", "A,B,C\r\n"}}},
    {"MissingBook", {}, "missing.txt\r\n", kAskBook + message(texts::kShiftJis.no_such_file), 0, {}},
    {"EmptyBookName", {}, "\r\nout.csv\r\n", kAskBook + message(texts::kShiftJis.no_such_file), 0, {}},
    {"BookIsAFolder", {}, "sub\n", kAskBook + message(texts::kShiftJis.no_such_file), 0,
     {{"sub/", ""}}, nullptr, makeSubfolder},
    {"BookNameWithNul", {{"bo", kBook}}, "bo\0ok\nout.csv\n"s,
     kAskBook + message(texts::kShiftJis.no_such_file), 0, {{"bo", kBook}}},
    {"BookNameWithTrailingSpace", {{"book.txt", kBook}}, "book.txt \nout.csv\n",
     kAskBook + message(texts::kShiftJis.no_such_file), 0, {{"book.txt", kBook}},
     "Windows drops trailing spaces from file names"},
    {"NoInputAtAll", {}, "", kAskBook, 1, {}},
    {"InputEndsBeforeCsvName", {{"book.txt", kBook}}, "book.txt\r\n\x1aout.csv\r\n",
     kAskBook + kAskCsv, 1, {{"book.txt", kBook}}},
    {"BookNameTooLong", {}, kName100 + "\n", kAskBook + message(texts::kShiftJis.name_too_long), 1, {}},
    {"MegabytesForAName", {}, std::string(4 << 20, 'n'),
     kAskBook + message(texts::kShiftJis.name_too_long), 1, {}},
    {"CsvNameTooLong", {{"book.txt", kBook}}, "book.txt\n" + kName100 + "\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.name_too_long), 1, {{"book.txt", kBook}}},
    {"CsvNameWithNul", {{"book.txt", kBook}}, "book.txt\nout\0.csv\n"s,
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_create), 1, {{"book.txt", kBook}}},
    {"CsvInMissingFolder", {{"book.txt", kBook}}, "book.txt\nnone/out.csv\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_create), 1, {{"book.txt", kBook}}},
    {"EmptyCsvName", {{"book.txt", kBook}}, "book.txt\n\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_create), 1, {{"book.txt", kBook}}},
    {"CsvIsAFolder", {{"book.txt", kBook}}, "book.txt\nsub\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_create), 1,
     {{"book.txt", kBook}, {"sub/", ""}}, nullptr, makeSubfolder},
    {"CsvSameNameAsBook", {{"book.txt", kBook}}, "book.txt\nbook.txt\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.same_file), 1, {{"book.txt", kBook}}},
    {"CsvOtherSpellingOfBook", {{"book.txt", kBook}}, "book.txt\n./book.txt\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.same_file), 1, {{"book.txt", kBook}}},
    {"CsvHardLinkToBook", {{"book.txt", kBook}}, "book.txt\nhard.csv\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.same_file), 1,
     {{"book.txt", kBook}, {"hard.csv", kBook}}, nullptr, linkBookHard},
    {"CsvSymbolicLinkToBook", {{"book.txt", kBook}}, "book.txt\nlink.csv\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.same_file), 1,
     {{"book.txt", kBook}, {"link.csv@", kBook}}, "symbolic links need privileges there",
     linkBookSymbolically},
    {"CsvToDevNull", {{"book.txt", kBook}}, "book.txt\n/dev/null\n", kAskBook + kAskCsv, 0,
     {{"book.txt", kBook}}, "there is no /dev/null on Windows"},
    {"CsvToFullDisk", {{"book.txt", kBook}}, "book.txt\n/dev/full\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_write), 1, {{"book.txt", kBook}},
     "there is no /dev/full on Windows"},
    {"CsvToNulDevice", {{"book.txt", kBook}}, "book.txt\nNUL\n", kAskBook + kAskCsv, 0,
     {{"book.txt", kBook}}, nullptr, nullptr, {}, true},
    {"BookCannotBeRead", {}, "/proc/self/mem\nout.csv\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_read), 1, {{"out.csv", ""}},
     "there is no /proc on Windows"},
    {"ReadOnlyBookNamedAsCsv", {{"book.txt", kBook}}, "book.txt\nbook.txt\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.same_file), 1, {{"book.txt", kBook}}, nullptr,
     makeBookReadOnly, {}, false, {.in_child = runAsOrdinaryUser}},
    {"CsvBeyondFileSizeLimit", {{"book.txt", kLargeBook}}, "book.txt\nout.csv\n",
     kAskBook + kAskCsv + message(texts::kShiftJis.cannot_write), 1,
     {{"book.txt", kLargeBook}, {"out.csv", kLargeCsv.substr(0, kFileSizeLimit)}},
     "file-size limits are a POSIX matter", nullptr, {}, false, {.in_child = limitFileSize}},
    {"BookIsStandardInputInOnePipe", {}, "/dev/stdin\nout.csv\nA\nB\nC\n",
     kAskBook + kAskCsv, 0, {{"out.csv", "A,B,C\r\n"}}, "there is no /dev/stdin on Windows",
     nullptr, {}, false, {.input_through_pipe = true}},
    {"EndlessName", {}, "", kAskBook + message(texts::kShiftJis.name_too_long), 1, {}, nullptr, nullptr,
     {}, false, {.input_path = "/dev/zero"}},
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, Run) {
  const ProgramCase& c = GetParam();
  if (c.not_on_windows != nullptr && testingWindowsBuild()) GTEST_SKIP() << c.not_on_windows;
  if (c.only_on_windows && !testingWindowsBuild()) GTEST_SKIP() << "a device name on Windows only";
  const std::string folder = makeTempFolder();
  for (const auto& [name, bytes] : c.before) writeFile(folder + "/" + name, bytes);
  if (c.prepare != nullptr) c.prepare(folder);

  ProgramRun run = runTool(folder, c.input, c.args, c.options);
  EXPECT_EQ(run.exit_status, c.status);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(readFolder(folder), c.after);
  removeTree(folder);
}

// Whether the locale of this process is Japanese, as LC_ALL, LC_CTYPE and
// LANG choose it: Wine then runs Windows programs at code page 932.
bool japaneseLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string_view(value).substr(0, 2) == "ja";
  }
  return false;
}

// Names typed in Shift-JIS whose second byte is 0x5C, ASCII's backslash, as
// the book (表.txt) and as the CSV (ソ.csv). On POSIX the name is the bytes
// as typed; on Windows it is the characters they stand for in code page 932,
// which Wine keeps in UTF-8 on disk.
TEST(JapaneseNamesTest, NamesWithABackslashAsSecondByte) {
  std::string book = "\x95\x5c.txt";
  std::string csv = "\x83\x5c.csv";
  const std::string typed = book + "\r\n" + csv + "\r\n";
  if (testingWindowsBuild()) {
    if (!japaneseLocale()) GTEST_SKIP() << "Wine uses code page 932 in a Japanese locale only";
    book = "\xe8\xa1\xa8.txt";
    csv = "\xe3\x82\xbd.csv";
  }
  const std::string folder = makeTempFolder();
  writeFile(folder + "/" + book, kBook);
  ProgramRun run = runTool(folder, typed);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, kAskBook + kAskCsv);
  EXPECT_EQ(readFolder(folder), (Files{{book, kBook}, {csv, kCsv}}));
  removeTree(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavro::testing
