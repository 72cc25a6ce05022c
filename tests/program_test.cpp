// SPDX-License-Identifier: MIT
// Whole-program cases: each sets up a folder, runs the built tool there with
// the given standard input, and compares the console bytes, the exit status
// and every file left in the folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/console_texts.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/repeated.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

const std::string kAskBook = askBookBytes();
const std::string kAskCsv = askCsvBytes();
const std::string kAskBoth = kAskBook + kAskCsv;
const texts::Set& kTexts = texts::kShiftJis;
std::string message(std::string_view text) { return messageBytes(text); }

const std::string kBook = "Yamada Taro\r\nTokyo\r\n03-1234-5678\r\nA\r\nB\r\nC\r\n";
// What the tool writes for a book is the rules' model's: these tests are
// about the dialogue and the files, not the record's format, which the
// assembler's tests and the transcripts pin.
const std::string kCsv = model::csv(kBook);
const std::string kName99(99, 'n');
const std::string kName100(100, 'n');

struct ProgramCase {
  const char* name;
  Files before = {};                     // files in the folder before the run
  std::string input;                     // standard input
  std::string console;                   // expected standard output
  int status = 0;                        // expected exit status
  Files after = {};                      // every file expected in the folder after the run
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
constexpr uid_t kNobody = 65534;
bool becomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}
void runAsOrdinaryUser() {
  if (geteuid() == 0 && !testingWindowsBuild() && !becomeNobody()) {
    childSetupFailed("becoming user nobody");
  }
}

// For a case run as nobody by root: nobody must reach the tool, which may
// lie in a folder closed to others (a clone in /root, mode 0700). So the
// tool is copied into a folder of its own that anyone may enter, and
// KAVRO2CSV names the copy while the case runs. When nobody still cannot
// reach it or the case's folder (a TMPDIR closed to others), the case is
// skipped, with the reason.
class ToolReachableByNobody {
 public:
  explicit ToolReachableByNobody(const std::string& folder) {
    if (geteuid() != 0 || testingWindowsBuild()) return;
    if (const char* old = std::getenv("KAVRO2CSV")) old_ = old;
    copy_folder_ = makeTempFolder();
    const std::string copy = copy_folder_ + "/kavro2csv";
    writeFile(copy, readFile(toolPath()));
    if (chmod(copy_folder_.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) {
      why_not_ = "cannot open " + copy_folder_ + " to others: " + std::strerror(errno);
      return;
    }
    setenv("KAVRO2CSV", copy.c_str(), 1);
    set_ = true;
    if (!nobodyReaches(copy, folder)) {
      why_not_ = "user nobody cannot reach " + copy + " or " + folder +
                 " (a folder above them closed to others?)";
    }
  }
  ~ToolReachableByNobody() {
    if (set_) {
      if (old_.empty()) {
        unsetenv("KAVRO2CSV");
      } else {
        setenv("KAVRO2CSV", old_.c_str(), 1);
      }
    }
    if (!copy_folder_.empty()) removeTree(copy_folder_);
  }
  ToolReachableByNobody(const ToolReachableByNobody&) = delete;
  ToolReachableByNobody& operator=(const ToolReachableByNobody&) = delete;

  // Why the case cannot run as nobody here; empty when it can.
  const std::string& whyNot() const { return why_not_; }

 private:
  // Asks a child that has become nobody.
  static bool nobodyReaches(const std::string& tool, const std::string& folder) {
    const pid_t child = fork();
    if (child == 0) {
      _exit(becomeNobody() && access(tool.c_str(), X_OK) == 0 && access(folder.c_str(), X_OK) == 0
                ? 0
                : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  std::string old_;
  std::string copy_folder_;
  std::string why_not_;
  bool set_ = false;
};

// Files may not grow past 100 KiB, as after `ulimit -f 100`.
constexpr std::size_t kFileSizeLimit = 100 * 1024;
void limitFileSize() {
  rlimit limit{kFileSizeLimit, kFileSizeLimit};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) childSetupFailed("setrlimit(RLIMIT_FSIZE)");
}

const std::string kLargeBook = repeated("A\r\nB\r\nC\r\n", 30000);
const std::string kLargeCsv = model::csv(kLargeBook);
// Lines longer than the tool's buffers, in every place of an
// entry, and an unfinished entry of them at the end.
const std::string kLongLine = repeated("long\rline ", 100000);
const std::string kLongLinesBook =
    kLongLine + "\r\nB\r\nC\r\nA\r\n" + kLongLine + "\r\n" + kLongLine + "\r\nD\r\n" + kLongLine;
const std::string kLongLinesCsv = model::csv(kLongLinesBook);

const Files kJustTheBook = {{"book.txt", kBook}};
// Every byte as it is but CR, up to the Ctrl-Z: a NUL, a comma, Shift-JIS.
const std::string kDetailsBook =
    "\r\nB\r\n\0C\r\n"s + std::string(800, 'x') + "\r\n,\x83t\r\nlast\x1a\r\nZ";

const ProgramCase kCases[] = {
    {.name = "Converts",
     .before = kJustTheBook,
     .input = "book.txt\r\nout.csv\r\n",
     .console = kAskBoth,
     .after = {{"book.txt", kBook}, {"out.csv", kCsv}}},
    {.name = "NamesEndedByLfAndArgumentsIgnored",
     .before = kJustTheBook,
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth,
     .after = {{"book.txt", kBook}, {"out.csv", kCsv}},
     .args = {"--help", "other.txt"}},
    {.name = "NameUsedAsTyped",
     .before = kJustTheBook,
     .input = "book.txt\nout\n",
     .console = kAskBoth,
     .after = {{"book.txt", kBook}, {"out", kCsv}}},
    {.name = "ReplacesAnExistingCsv",
     .before = {{"book.txt", kBook}, {"out.csv", std::string(5000, 'o')}},
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth,
     .after = {{"book.txt", kBook}, {"out.csv", kCsv}}},
    {.name = "EntryDetailsByteForByte",
     .before = {{"b", kDetailsBook}},
     .input = "b\nc\n",
     .console = kAskBoth,
     .after = {{"b", kDetailsBook}, {"c", model::csv(kDetailsBook)}}},
    {.name = "LongLines",
     .before = {{"book.txt", kLongLinesBook}},
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth,
     .after = {{"book.txt", kLongLinesBook}, {"out.csv", kLongLinesCsv}}},
    {.name = "EmptyBookGivesEmptyCsv",
     .before = {{"book.txt", ""}},
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth,
     .after = {{"book.txt", ""}, {"out.csv", ""}}},
    {.name = "NinetyNineByteNames",
     .before = {{kName99, "A\nB\nC\n"}},
     .input = kName99 + "\n" + kName99 + "x\n",
     .console = kAskBoth + message(kTexts.name_too_long),
     .status = 1,
     .after = {{kName99, "A\nB\nC\n"}}},
    {.name = "NinetyNineByteNamesConvert",
     .before = {{kName99, "A\nB\nC\n"}},
     .input = kName99 + "\nout.csv\n",
     .console = kAskBoth,
     .after = {{kName99, "A\nB\nC\n"}, {"out.csv", model::csv("A\nB\nC\n")}}},
    {.name = "MissingBook",
     .input = "missing.txt\r\n",
     .console = kAskBook + message(kTexts.no_such_file)},
    {.name = "EmptyBookName",
     .input = "\r\nout.csv\r\n",
     .console = kAskBook + message(kTexts.no_such_file)},
    {.name = "BookIsAFolder",
     .input = "sub\n",
     .console = kAskBook + message(kTexts.no_such_file),
     .after = {{"sub/", ""}},
     .prepare = makeSubfolder},
    {.name = "BookNameWithNul",
     .before = {{"bo", kBook}},
     .input = "bo\0ok\nout.csv\n"s,
     .console = kAskBook + message(kTexts.no_such_file),
     .after = {{"bo", kBook}}},
    {.name = "BookNameWithTrailingSpace",
     .before = kJustTheBook,
     .input = "book.txt \nout.csv\n",
     .console = kAskBook + message(kTexts.no_such_file),
     .after = kJustTheBook,
     .not_on_windows = "Windows drops trailing spaces from file names"},
    {.name = "NoInputAtAll", .input = "", .console = kAskBook, .status = 1},
    {.name = "InputEndsBeforeCsvName",
     .before = kJustTheBook,
     .input = "book.txt\r\n\x1aout.csv\r\n",
     .console = kAskBoth,
     .status = 1,
     .after = kJustTheBook},
    {.name = "BookNameTooLong",
     .input = kName100 + "\n",
     .console = kAskBook + message(kTexts.name_too_long),
     .status = 1},
    {.name = "MegabytesForAName",
     .input = std::string(4 << 20, 'n'),
     .console = kAskBook + message(kTexts.name_too_long),
     .status = 1},
    {.name = "CsvNameTooLong",
     .before = kJustTheBook,
     .input = "book.txt\n" + kName100 + "\n",
     .console = kAskBoth + message(kTexts.name_too_long),
     .status = 1,
     .after = kJustTheBook},
    {.name = "CsvNameWithNul",
     .before = kJustTheBook,
     .input = "book.txt\nout\0.csv\n"s,
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook},
    {.name = "CsvInMissingFolder",
     .before = kJustTheBook,
     .input = "book.txt\nnone/out.csv\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook},
    {.name = "EmptyCsvName",
     .before = kJustTheBook,
     .input = "book.txt\n\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook},
    {.name = "CsvIsAFolder",
     .before = kJustTheBook,
     .input = "book.txt\nsub\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = {{"book.txt", kBook}, {"sub/", ""}},
     .prepare = makeSubfolder},
    {.name = "CsvSameNameAsBook",
     .before = kJustTheBook,
     .input = "book.txt\nbook.txt\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = kJustTheBook},
    {.name = "CsvOtherSpellingOfBook",
     .before = kJustTheBook,
     .input = "book.txt\n./book.txt\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = kJustTheBook},
    {.name = "CsvHardLinkToBook",
     .before = kJustTheBook,
     .input = "book.txt\nhard.csv\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = {{"book.txt", kBook}, {"hard.csv", kBook}},
     .prepare = linkBookHard},
    {.name = "CsvSymbolicLinkToBook",
     .before = kJustTheBook,
     .input = "book.txt\nlink.csv\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = {{"book.txt", kBook}, {"link.csv@", kBook}},
     .not_on_windows = "symbolic links need privileges there",
     .prepare = linkBookSymbolically},
    {.name = "CsvToDevNull",
     .before = kJustTheBook,
     .input = "book.txt\n/dev/null\n",
     .console = kAskBoth,
     .after = kJustTheBook,
     .not_on_windows = "there is no /dev/null on Windows"},
    {.name = "CsvToFullDisk",
     .before = kJustTheBook,
     .input = "book.txt\n/dev/full\n",
     .console = kAskBoth + message(kTexts.cannot_write),
     .status = 1,
     .after = kJustTheBook,
     .not_on_windows = "there is no /dev/full on Windows"},
    // A device would swallow the CSV, or show or print it, while the tool
    // reported success; with an extension they are devices up to Windows 10.
    {.name = "CsvToNulDevice",
     .before = kJustTheBook,
     .input = "book.txt\nNUL\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    {.name = "CsvToNulDeviceWithExtension",
     .before = kJustTheBook,
     .input = "book.txt\nnul.csv\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    {.name = "CsvToConsoleDevice",
     .before = kJustTheBook,
     .input = "book.txt\ncon.csv\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    // A colon after a file's name reaches one of its hidden streams: the CSV
    // would go where the user never sees it.
    {.name = "CsvIsAStreamOfTheBook",
     .before = kJustTheBook,
     .input = "book.txt\nbook.txt:x\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    {.name = "CsvIsAStream",
     .before = kJustTheBook,
     .input = "book.txt\nout.csv:stream\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    // A volume or a disk opened for writing would take the CSV at sector 0.
    {.name = "CsvIsAVolume",
     .before = kJustTheBook,
     .input = "book.txt\n\\\\.\\C:\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    {.name = "CsvIsADisk",
     .before = kJustTheBook,
     .input = "book.txt\n\\\\.\\PhysicalDrive0\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .only_on_windows = true},
    // A path dragged into a Windows console, or copied as a path, comes in
    // double quotes; a quote can be no part of a Windows name.
    {.name = "QuotedNamesWithSpaces",
     .before = {{"my book.txt", kBook}},
     .input = "\"my book.txt\"\r\n\"my out.csv\"\r\n",
     .console = kAskBoth,
     .after = {{"my book.txt", kBook}, {"my out.csv", kCsv}},
     .only_on_windows = true},
    {.name = "QuotedNamesKeepTheirQuotesOnPosix",
     .before = {{"\"my book.txt\"", kBook}},
     .input = "\"my book.txt\"\r\n\"my out.csv\"\r\n",
     .console = kAskBoth,
     .after = {{"\"my book.txt\"", kBook}, {"\"my out.csv\"", kCsv}},
     .not_on_windows = "a quote is no part of a Windows name"},
    {.name = "QuotedNameTooLongWithItsQuotes",
     .before = {{kName99.substr(1), kBook}},
     .input = "\"" + kName99.substr(1) + "\"\r\n",
     .console = kAskBook + message(kTexts.name_too_long),
     .status = 1,
     .after = {{kName99.substr(1), kBook}}},
    {.name = "LoneQuote", .input = "\"\r\n", .console = kAskBook + message(kTexts.no_such_file)},
    // The book's first read comes before the CSV is touched.
    {.name = "BookCannotBeRead",
     .before = {{"out.csv", kCsv}},
     .input = "/proc/self/mem\nout.csv\n",
     .console = kAskBoth + message(kTexts.cannot_read),
     .status = 1,
     .after = {{"out.csv", kCsv}},
     .not_on_windows = "there is no /proc on Windows"},
    // A file that holds the book's text may be an alias that its file system
    // does not show as one; a CSV made before from the book differs.
    {.name = "CsvHoldsTheBooksText",
     .before = {{"book.txt", kBook}, {"copy.csv", kBook + "more"}},
     .input = "book.txt\ncopy.csv\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = {{"book.txt", kBook}, {"copy.csv", kBook + "more"}}},
    {.name = "CsvMadeBeforeFromTheBook",
     .before = {{"book.txt", kBook}, {"out.csv", kCsv + kCsv}},
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth,
     .after = {{"book.txt", kBook}, {"out.csv", kCsv}}},
    // The CSV would go into the tool's own input, and fill it for ever.
    {.name = "CsvIsStandardInputsPipe",
     .before = kJustTheBook,
     .input = "book.txt\n/dev/stdin\n",
     .console = kAskBoth + message(kTexts.cannot_create),
     .status = 1,
     .after = kJustTheBook,
     .not_on_windows = "there is no /dev/stdin on Windows",
     .options = {.input_through_pipe = true}},
    {.name = "ReadOnlyBookNamedAsCsv",
     .before = kJustTheBook,
     .input = "book.txt\nbook.txt\n",
     .console = kAskBoth + message(kTexts.same_file),
     .status = 1,
     .after = kJustTheBook,
     .prepare = makeBookReadOnly,
     .options = {.in_child = runAsOrdinaryUser}},
    {.name = "CsvBeyondFileSizeLimit",
     .before = {{"book.txt", kLargeBook}},
     .input = "book.txt\nout.csv\n",
     .console = kAskBoth + message(kTexts.cannot_write),
     .status = 1,
     .after = {{"book.txt", kLargeBook}, {"out.csv", kLargeCsv.substr(0, kFileSizeLimit)}},
     .not_on_windows = "file-size limits are a POSIX matter",
     .options = {.in_child = limitFileSize}},
    {.name = "BookIsStandardInputInOnePipe",
     .input = "/dev/stdin\nout.csv\nA\nB\nC\n",
     .console = kAskBoth,
     .after = {{"out.csv", model::csv("A\nB\nC\n")}},
     .not_on_windows = "there is no /dev/stdin on Windows",
     .options = {.input_through_pipe = true}},
    {.name = "EndlessName",
     .input = "",
     .console = kAskBook + message(kTexts.name_too_long),
     .status = 1,
     .options = {.input_path = "/dev/zero"}},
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
  if (c.prepare != nullptr) {
    ASSERT_NO_FATAL_FAILURE(c.prepare(folder));
  }
  std::optional<ToolReachableByNobody> reachable;
  if (c.options.in_child == runAsOrdinaryUser) {
    reachable.emplace(folder);
    if (!reachable->whyNot().empty()) {
      removeTree(folder);
      GTEST_SKIP() << reachable->whyNot();
    }
  }

  ProgramRun run = runTool(folder, c.input, c.args, c.options);
  EXPECT_EQ(run.exit_status, c.status);
  EXPECT_SAME_BYTES(run.console, c.console);
  EXPECT_SAME_BYTES(run.errors, "");
  EXPECT_SAME_FILES(readFolder(folder), c.after);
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
  EXPECT_SAME_BYTES(run.console, kAskBook + kAskCsv);
  EXPECT_SAME_FILES(readFolder(folder), (Files{{book, kBook}, {csv, kCsv}}));
  removeTree(folder);
}

// What follows the two names on standard input is the book, named
// /dev/stdin or as standard input's own file: from a file as from a pipe.
// Opening a file again starts at its first byte, which would make the names
// the book's first lines.
TEST(StandardInputBookTest, BookStartsAfterTheNamesWhenStandardInputIsAFile) {
  const std::string folder = makeTempFolder();
  const std::string input_path = folder + "-input.txt";
  const std::string own_name = "../" + input_path.substr(input_path.rfind('/') + 1);
  const std::string spellings[] = {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0", own_name};
  // Wine gives a standard input inherited from a POSIX process no file
  // identity; cmd's own redirection does (wine cmd /c "kavro2csv.exe < in.txt").
  if (testingWindowsBuild()) GTEST_SKIP() << "Wine tells no identity of this standard input";
  for (const std::string& spelling : spellings) {
    const std::string book = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n";
    writeFile(input_path, spelling + "\r\nout.csv\r\n" + book);
    ProgramRun run = runTool(folder, "", {}, {.input_path = input_path.c_str()});
    EXPECT_EQ(run.exit_status, 0) << spelling;
    EXPECT_SAME_BYTES(run.console, kAskBoth) << spelling;
    EXPECT_SAME_FILES(readFolder(folder), (Files{{"out.csv", model::csv(book)}})) << spelling;
    unlink((folder + "/out.csv").c_str());
  }
  unlink(input_path.c_str());
  removeTree(folder);
}

// A large here-document reaches the tool as a file (bash), and a small one as
// a pipe: the book is what follows the names either way.
TEST(StandardInputBookTest, HereDocumentOfAnySize) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a POSIX shell's here-document";
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  std::string command;
  for (const std::string& word : toolCommand({})) command += "'" + word + "' ";
  for (std::size_t entries : {std::size_t{2}, std::size_t{35000}}) {  // 12 bytes, 210 kB
    const std::string folder = makeTempFolder();
    const std::string book = repeated("A\nB\nC\n", entries);
    writeFile(folder + "/convert.sh",
              command + ">/dev/null <<'END'\n/dev/stdin\nout.csv\n" + book + "END\n");
    // bash runs the script in the tool's stead, with its folder and streams.
    ProgramRun run = runTool(folder, "", {}, {.in_child = [] {
                               execl("/bin/bash", "bash", "convert.sh", nullptr);
                               childSetupFailed("/bin/bash", 127);
                             }});
    EXPECT_EQ(run.exit_status, 0) << entries << " entries";
    EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), model::csv(book)) << entries << " entries";
    removeTree(folder);
  }
}

// One file seen through two mounts: an overlay's merged path and a layer.
// The merged path shows the layer's file under another device, and after a
// copy-up (an ordinary edit through the merged path) or with xino under
// another inode number too. Either way round, the CSV is the book, which
// stays whole, and a refused name is not even opened for writing, which
// would copy a lower file up.
TEST(SameFileTest, OneFileThroughAnOverlayAndALayer) {
  // Wine shows every POSIX mount as one drive, with one volume serial.
  if (testingWindowsBuild()) GTEST_SKIP() << "Linux mounts seen through Wine are one drive";
  struct Setup {
    const char* name;
    bool copied_up;        // the book began in the lower layer and was edited
    bool layers_on_tmpfs;  // each layer on a tmpfs of its own, with xino
    const char* layer;     // the layer whose path is the other name
  };
  const Setup setups[] = {
      {"book made in the upper layer", false, false, "upper"},
      {"book copied up by an edit", true, false, "upper"},
      {"book copied up, layers apart with xino", true, true, "upper"},
      {"book only in the lower layer", false, false, "lower"},
      {"lower layer apart with xino", false, true, "lower"},
  };
  for (const Setup& setup : setups) {
    const std::string folder = makeTempFolder();
    for (const char* sub : {"/lower", "/upper", "/work", "/merged"}) {
      ASSERT_EQ(mkdir((folder + sub).c_str(), 0755), 0);
    }
    std::vector<std::string> mounted;
    auto mountAt = [&](const char* type, const std::string& at, const std::string& options) {
      if (mount(type, at.c_str(), type, 0, options.c_str()) != 0) return false;
      mounted.push_back(at);
      return true;
    };
    bool ready = !setup.layers_on_tmpfs || (mountAt("tmpfs", folder + "/lower", "") &&
                                            mountAt("tmpfs", folder + "/upper", "") &&
                                            mkdir((folder + "/upper/u").c_str(), 0755) == 0 &&
                                            mkdir((folder + "/upper/w").c_str(), 0755) == 0);
    const std::string upper = folder + (setup.layers_on_tmpfs ? "/upper/u" : "/upper");
    const std::string work = setup.layers_on_tmpfs ? folder + "/upper/w" : folder + "/work";
    const bool starts_lower = setup.copied_up || std::string(setup.layer) == "lower";
    if (ready) writeFile((starts_lower ? folder + "/lower" : upper) + "/book.txt", kBook);
    ready = ready && mountAt("overlay", folder + "/merged",
                             "lowerdir=" + folder + "/lower,upperdir=" + upper +
                                 ",workdir=" + work + (setup.layers_on_tmpfs ? ",xino=on" : ""));
    if (!ready) {
      const int error = errno;
      for (auto at = mounted.rbegin(); at != mounted.rend(); ++at) umount(at->c_str());
      removeTree(folder);
      GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(error);
    }
    if (setup.copied_up) writeFile(folder + "/merged/book.txt", kBook);  // the copy-up
    const std::string layer_dir =
        std::string(setup.layer) == "upper" ? upper : folder + "/" + setup.layer;
    const std::string layer_name = layer_dir.substr(folder.size() + 1) + "/book.txt";
    const std::string orders[] = {"merged/book.txt\r\n" + layer_name + "\r\n",
                                  layer_name + "\r\nmerged/book.txt\r\n"};
    for (const std::string& names : orders) {
      ProgramRun run = runTool(folder, names);
      const std::string how = std::string(setup.name) + ": " + names;
      EXPECT_EQ(run.exit_status, 1) << how;
      EXPECT_SAME_BYTES(run.console, kAskBoth + message(kTexts.same_file)) << how;
      EXPECT_SAME_BYTES(readFile(layer_dir + "/book.txt"), kBook) << how;
      if (!setup.copied_up && std::string(setup.layer) == "lower") {
        EXPECT_NE(access((upper + "/book.txt").c_str(), F_OK), 0) << how << ": copied up";
      }
    }
    for (auto at = mounted.rbegin(); at != mounted.rend(); ++at) {
      EXPECT_EQ(umount(at->c_str()), 0) << setup.name;
    }
    removeTree(folder);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavro::testing
