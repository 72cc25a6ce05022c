// SPDX-License-Identifier: MIT
// The tool at a real terminal: its first prompt must be on screen while it
// waits for the answer, not only once standard input ends; and its texts come
// in the encoding the terminal's locale shows, while redirected output stays
// Shift-JIS.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/console_texts.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

const std::string kBook = "A\r\nB\r\nC\r\n";

// Reads from `fd` until `wanted` has arrived or `timeout_ms` passes.
bool awaitOutput(int fd, const std::string& wanted, std::string& seen, int timeout_ms) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    char bytes[4096];
    ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) return false;
    seen.append(bytes, static_cast<std::size_t>(n));
  }
  return true;
}

// The locale of the environment the tool starts in: only these variables.
void setLocaleVariables(const char* lc_all, const char* lang, const char* lc_ctype = nullptr) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
  if (lc_all != nullptr) setenv("LC_ALL", lc_all, 1);
  if (lc_ctype != nullptr) setenv("LC_CTYPE", lc_ctype, 1);
  if (lang != nullptr) setenv("LANG", lang, 1);
}

struct LocaleCase {
  const char* name;
  const char* lc_all;
  const char* lang;
  const texts::Set* texts;
  const char* lc_ctype = nullptr;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class TerminalTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(TerminalTest, PromptIsShownInTheTerminalsEncodingBeforeTheToolWaits) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a Windows console is no POSIX terminal";
  const LocaleCase& c = GetParam();
  const std::string folder = makeTempFolder();
  std::vector<std::string> command = toolCommand({});
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  termios raw{};
  cfmakeraw(&raw);  // no echo, no line-end translation: the tool's own bytes
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    setLocaleVariables(c.lc_all, c.lang, c.lc_ctype);
    if (chdir(folder.c_str()) != 0) childSetupFailed("chdir to the test's folder", 126);
    execvp(argv[0], argv.data());
    childSetupFailed(argv[0], 127);
  }
  std::string seen;
  EXPECT_TRUE(awaitOutput(terminal, askBookBytes(*c.texts), seen, 20000)) << "seen: " << seen;
  EXPECT_SAME_BYTES(seen, askBookBytes(*c.texts)) << "nothing else before the answer";

  const std::string answer = "missing.txt\n";
  ASSERT_EQ(write(terminal, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  EXPECT_TRUE(awaitOutput(terminal, consoleLine(c.texts->no_such_file), seen, 20000)) << seen;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(terminal);
  removeTree(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalTest,
    ::testing::Values(
        LocaleCase{"Utf8Lang", nullptr, "C.UTF-8", &texts::kUtf8},
        LocaleCase{"Utf8OverridingLang", "C.UTF-8", "C", &texts::kUtf8},
        // A bare locale names no character set: the terminal is taken for
        // UTF-8, as nearly every one is.
        LocaleCase{"PlainC", "C", "C.UTF-8", &texts::kUtf8},
        LocaleCase{"PosixLang", nullptr, "POSIX", &texts::kUtf8},
        LocaleCase{"NoLocaleAtAll", nullptr, nullptr, &texts::kUtf8},
        LocaleCase{"EmptyLcAllFallsBackToLang", "", "ja_JP.SJIS", &texts::kShiftJis},
        LocaleCase{"ShiftJisOverridingUtf8Lang", "ja_JP.SJIS", "C.UTF-8", &texts::kShiftJis},
        // Named but perhaps not installed (as in a container): whether
        // installed or not, the name tells the character set.
        LocaleCase{"CtypeUtf8AloneAsSshFromAMacSendsIt", nullptr, nullptr, &texts::kUtf8, "UTF-8"},
        LocaleCase{"UninstalledUtf8Lang", nullptr, "en_US.UTF-8", &texts::kUtf8},
        LocaleCase{"UninstalledLatin1Lang", nullptr, "de_DE.ISO-8859-1", &texts::kShiftJis}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the locale, a UTF-8 one or a bare one, output that goes to a file
// or a pipe is the Shift-JIS of old, byte for byte.
TEST(RedirectedOutputTest, StaysShiftJisWhateverTheLocale) {
  struct Case {
    const char* name;
    void (*in_child)();
  };
  const Case cases[] = {
      {"C.UTF-8", [] { setLocaleVariables(nullptr, "C.UTF-8"); }},
      {"LC_ALL=C", [] { setLocaleVariables("C", nullptr); }},
      {"no locale at all", [] { setLocaleVariables(nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    const std::string folder = makeTempFolder();
    ProgramRun run = runTool(folder, "missing.txt\r\n", {}, {.in_child = c.in_child});
    EXPECT_EQ(run.exit_status, 0) << c.name;
    EXPECT_SAME_BYTES(run.console, askBookBytes() + messageBytes(texts::kShiftJis.no_such_file))
        << c.name;
    removeTree(folder);
  }
}

// A name too long for the tool, or ended by a Ctrl-Z, typed at a terminal:
// the rest of its line must not be left for what reads the terminal next,
// such as the shell that started the tool, which would run it as a command.
TEST(TerminalInputTest, RestOfATooLongNameIsNotLeftForTheShell) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a Windows console is no POSIX terminal";
  const std::string long_name(120, 'a');
  struct Case {
    const char* name;
    std::string typed;
  };
  const Case cases[] = {
      {"book's name", long_name + " touch PWNED\n"},
      {"CSV's name", "book.txt\n" + long_name + " touch PWNED\n"},
      {"exactly one byte too many", std::string(100, 'a') + "\n"},
      // Ctrl-V Ctrl-Z types a Ctrl-Z byte, which ends the tool's input.
      {"a ctrl-z in the rest of a long name", long_name + "\x16\x1a touch PWNED\n"},
      {"a ctrl-z after a short name", "abc\x16\x1a touch PWNED\n"},
  };
  for (const Case& c : cases) {
    const std::string folder = makeTempFolder();
    writeFile(folder + "/book.txt", "A\r\nB\r\nC\r\n");
    // The shell after the tool: what it reads next lands in next.txt.
    std::string script;
    for (const std::string& word : toolCommand({})) script += "'" + word + "' ";
    script += "; IFS= read -r next; printf %s \"$next\" > next.txt";
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);  // a terminal as it comes
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) childSetupFailed("chdir to the test's folder", 126);
      execl("/bin/sh", "sh", "-c", script.c_str(), nullptr);
      childSetupFailed("/bin/sh", 127);
    }
    const std::string typed = c.typed + "typed next\n";
    ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string seen;
    // Drains the terminal until the shell ends and closes it; a shell still
    // waiting then is ended.
    (void)awaitOutput(terminal, "\x01", seen, 20000);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == 0) kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_SAME_BYTES(readFile(folder + "/next.txt"), "typed next") << c.name;
    close(terminal);
    removeTree(folder);
  }
}

// At a terminal, Ctrl-D after a name sends it without a line end, and a
// second is the end of input. The name is used as typed, and once the end
// has been read nothing waits for another key: neither the drop of the rest
// of a line nor a later prompt.
TEST(TerminalInputTest, EndOfInputIsFinal) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a Windows console is no POSIX terminal";
  struct Case {
    const char* name;
    std::string typed;
    int status;
    std::string csv;
  };
  const Case cases[] = {
      {"book's name", "book.txt\x04\x04", 1, ""},
      {"CSV's name", "book.txt\nout.csv\x04\x04", 0, model::csv(kBook)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = makeTempFolder();
    writeFile(folder + "/book.txt", kBook);
    std::vector<std::string> command = toolCommand({});
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);  // a terminal as it comes
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // Typed ahead: the terminal keeps it, its Ctrl-Ds too, until read.
    ASSERT_EQ(write(terminal, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    std::string seen;
    (void)awaitOutput(terminal, "\x01", seen, 10000);  // until the tool ends, or 10 s
    int status = 0;
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries) {
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended) usleep(100 * 1000);
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the tool still waited for a key";
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == c.status);
    EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), c.csv);
    close(terminal);
    removeTree(folder);
  }
}

}  // namespace
}  // namespace kavro::testing
