// Runs the built kavro2csv as a user would: in a folder of its own, with
// standard input and output redirected to files.
//
// The tool is the one this build made, unless the environment names another:
// KAVRO2CSV is the program to run, KAVRO2CSV_RUNNER a command to run it with
// (such as "wine" for the Windows build).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kavro::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the tool did not exit by itself in time
  std::string console;   // everything it wrote to standard output
  std::string errors;    // everything it wrote to standard error
};

// True when the tool under test is a Windows executable.
bool testingWindowsBuild();

// The command line that starts the tool with `args`.
std::vector<std::string> toolCommand(const std::vector<std::string>& args);

// Runs the tool in `folder`, feeding it `input` on standard input.
ProgramRun runTool(const std::string& folder, const std::string& input,
                   const std::vector<std::string>& args = {});

// A new empty folder for one test, and the bytes of the files it holds.
std::string makeTempFolder();
std::map<std::string, std::string> readFolder(const std::string& folder);
void writeFile(const std::string& path, const std::string& bytes);
void removeTree(const std::string& path);

}  // namespace kavro::testing
