// SPDX-License-Identifier: MIT
// Runs the built kavro2csv as a user would: in a folder of its own, with
// standard input and output redirected.
//
// The tool is the one this build made, unless the environment names another:
// KAVRO2CSV is the program to run, KAVRO2CSV_RUNNER a command to run it with
// (such as "wine" for the Windows build).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kavro::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the tool did not exit by itself in time
  std::string console;   // everything it wrote to standard output
  std::string errors;    // everything it wrote to standard error
};

// How standard input reaches the tool, and what else its process is given.
struct RunOptions {
  bool input_through_pipe = false;   // a pipe already holding all the input
  const char* input_path = nullptr;  // this file instead of the input bytes
  void (*in_child)() = nullptr;      // runs in the new process before the tool
};

// True when the tool under test is a Windows executable.
bool testingWindowsBuild();
// True when the tool runs under another program (Wine, an emulator).
bool runsUnderRunner();
// True when the tool under test is a 32-bit ELF executable (i686, armhf).
bool testingElfOf32Bits();

// The tool under test: KAVRO2CSV, or the one this build made.
std::string toolPath();
// The command line that starts the tool with `args`.
std::vector<std::string> toolCommand(const std::vector<std::string>& args);

// Runs the tool in `folder`, feeding it `input` on standard input.
ProgramRun runTool(const std::string& folder, const std::string& input,
                   const std::vector<std::string>& args = {}, const RunOptions& options = {});

// Starts the tool with `args` in `folder`, with the given descriptors as its
// standard input and output (standard error goes to `error_fd`); `in_child`
// may be null. waitForTool() then gives its exit status, 128 + the signal that ended
// it, or -1 when it had to be killed after the time limit: two minutes, more
// than any run takes even under Wine, unless `time_limit_seconds` says otherwise.
pid_t startTool(const std::string& folder, int input_fd, int output_fd, int error_fd,
                void (*in_child)() = nullptr, const std::vector<std::string>& args = {});
int waitForTool(pid_t child, long* peak_kib = nullptr, int time_limit_seconds = 120);

// In a child process being made ready to run the tool: writes to its
// standard error what could not be done and the system's reason, which the
// test then shows among the tool's output, and exits with `status`.
[[noreturn]] void childSetupFailed(const char* what, int status = 125);

// A new empty folder for one test, and the bytes of the files it holds.
std::string makeTempFolder();
std::map<std::string, std::string> readFolder(const std::string& folder);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
void removeTree(const std::string& path);

}  // namespace kavro::testing
