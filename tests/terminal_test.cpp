// The tool at a real terminal: its first prompt must be on screen while it
// waits for the answer, not only once standard input ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/console_texts.h"
#include "tests/program_runner.h"

namespace kavro::testing {
namespace {

// Reads from `fd` until `wanted` has arrived or `timeout_ms` passes.
bool awaitOutput(int fd, const std::string& wanted, std::string& seen, int timeout_ms) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(TerminalTest, PromptIsShownBeforeTheToolWaits) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a Windows console is no POSIX terminal";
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
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  const std::string prompt = std::string(texts::kAskBookName) + "\r\n" +
                             std::string(texts::kSpacer) + "\r\n";
  std::string seen;
  EXPECT_TRUE(awaitOutput(terminal, prompt, seen, 20000)) << "seen: " << seen;

  const std::string answer = "missing.txt\n";
  ASSERT_EQ(write(terminal, answer.data(), answer.size()),
            static_cast<ssize_t>(answer.size()));
  EXPECT_TRUE(awaitOutput(terminal, std::string(texts::kNoSuchFile) + "\r\n", seen, 20000));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(terminal);
  removeTree(folder);
}

}  // namespace
}  // namespace kavro::testing
