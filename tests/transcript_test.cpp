// SPDX-License-Identifier: MIT
// What a user sees, byte for byte: whole dialogues as the literal Shift-JIS
// bytes that the tool writes to a console redirected to a file. They are
// typed out here, not built from the tool's own texts, so that a changed
// message, prompt, frame or line end fails here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/failure_messages.h"
#include "tests/program_runner.h"

namespace kavro::testing {
namespace {

// clang-format off
// The title, then the first prompt.
const std::string kAskBook =
    // ******************************************
    "******************************************\r\n"
    // ***                                    ***
    "***                                    ***\r\n"
    // ***  KAVROアドレス帳→CSVファイル変換  ***
    "***  KAVRO\x83" "A\x83h\x83\x8c\x83X\x92\xa0\x81\xa8" "CSV\x83t\x83@\x83" "C\x83\x8b"
        "\x95\xcf\x8a\xb7  ***\r\n"
    // ***                                    ***
    "***                                    ***\r\n"
    // ******************************************
    "******************************************\r\n"
    "                                          \r\n"
    // 変換前のファイル名を入力してください
    "\x95\xcf\x8a\xb7\x91O\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xf0\x93\xfc\x97\xcd"
        "\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\r\n"
    "                                          \r\n";

// The second prompt.
const std::string kAskCsv =
    "                                          \r\n"
    // 変換後のファイル名を入力してください(最後に.csvを入力してください)
    "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xf0\x93\xfc\x97\xcd"
        "\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2(\x8d\xc5\x8c\xe3\x82\xc9.csv\x82\xf0"
        "\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2)\r\n"
    "                                          \r\n";

// Each message after its spacer line.
const std::string kSpacer = "                                          \r\n";
// そのようなファイルは存在しません。
const std::string kNoSuchFile = kSpacer +
    "\x82\xbb\x82\xcc\x82\xe6\x82\xa4\x82\xc8\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x91\xb6\x8d\xdd"
    "\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81" "B\r\n";
// 変換後のファイルを作成できません。
const std::string kCannotCreate = kSpacer +
    "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B\r\n";
// 変換前と変換後に同じファイルは指定できません。
const std::string kSameFile = kSpacer +
    "\x95\xcf\x8a\xb7\x91O\x82\xc6\x95\xcf\x8a\xb7\x8c\xe3\x82\xc9\x93\xaf\x82\xb6\x83t\x83@\x83"
    "C\x83\x8b\x82\xcd\x8ew\x92\xe8\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B\r\n";
// 変換後のファイルに書き込めません。
const std::string kCannotWrite = kSpacer +
    "\x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e"
    "\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B\r\n";
// 変換前のファイルを読み込めません。
const std::string kCannotRead = kSpacer +
    "\x95\xcf\x8a\xb7\x91O\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82"
    "\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B\r\n";
// ファイル名が長すぎます。
const std::string kNameTooLong = kSpacer +
    "\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81" "B\r\n";
// clang-format on

using Files = std::map<std::string, std::string>;
const std::string kBook = "A\r\nB\r\nC\r\n";
const Files kJustTheBook = {{"book.txt", kBook}};

struct Transcript {
  const char* name;
  std::string input;
  std::string console;
  int status;
  Files after;
  const char* not_on_windows = nullptr;  // why the case cannot exist there
};

const Transcript kTranscripts[] = {
    {"Converts",
     "book.txt\r\nout.csv\r\n",
     kAskBook + kAskCsv,
     0,
     {{"book.txt", kBook}, {"out.csv", "A,B,C\r\n"}}},
    {"MissingBook", "missing.txt\r\n", kAskBook + kNoSuchFile, 0, kJustTheBook},
    {"NameTooLong", std::string(100, 'n') + "\r\n", kAskBook + kNameTooLong, 1, kJustTheBook},
    {"CsvIsTheBook", "book.txt\r\nbook.txt\r\n", kAskBook + kAskCsv + kSameFile, 1, kJustTheBook},
    {"CsvCannotBeCreated", "book.txt\r\nnone/out.csv\r\n", kAskBook + kAskCsv + kCannotCreate, 1,
     kJustTheBook},
    {"CsvCannotBeWritten", "book.txt\r\n/dev/full\r\n", kAskBook + kAskCsv + kCannotWrite, 1,
     kJustTheBook, "there is no /dev/full on Windows"},
    {"BookCannotBeRead", "/proc/self/mem\r\nout.csv\r\n", kAskBook + kAskCsv + kCannotRead, 1,
     kJustTheBook,  // read before the CSV is touched: none is made
     "there is no /proc on Windows"},
};

void PrintTo(const Transcript& transcript, std::ostream* os) { *os << transcript.name; }

class TranscriptTest : public ::testing::TestWithParam<Transcript> {};

TEST_P(TranscriptTest, ConsoleBytesAsTyped) {
  const Transcript& t = GetParam();
  if (t.not_on_windows != nullptr && testingWindowsBuild()) GTEST_SKIP() << t.not_on_windows;
  const std::string folder = makeTempFolder();
  writeFile(folder + "/book.txt", kBook);
  const ProgramRun run = runTool(folder, t.input);
  EXPECT_EQ(run.exit_status, t.status);
  EXPECT_SAME_BYTES(run.console, t.console);
  EXPECT_SAME_BYTES(run.errors, "");
  EXPECT_SAME_FILES(readFolder(folder), t.after);
  removeTree(folder);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, TranscriptTest, ::testing::ValuesIn(kTranscripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavro::testing
