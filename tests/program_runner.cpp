// SPDX-License-Identifier: MIT
#include "tests/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kavro::testing {
namespace {

// Runs the tool under test as a child process and gathers its exit status and output. The
// environment names the program and an optional runner, and a variable that is set but empty
// counts as unset. startTool forks and executes that command, waitForTool polls until it ends, and
// runTool joins the two, with files for the streams. The folder helpers make, list and delete the
// folders that tests work in.
std::string environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// A pipe whose read end is returned, already holding `bytes` and closed
// behind them. The bytes must fit in the pipe.
int pipeHolding(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("the input does not fit in a pipe");
  }
  close(ends[1]);
  return ends[0];
}

// The peak resident memory, in KiB, of process `pid` once it runs another
// program than this one (before that it is a copy of this process); 0 when
// not known.
long peakMemoryOfOther(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char mine[4096] = {};
  char theirs[4096] = {};
  // Until execvp succeeds, the child's exe link still names this program, whose memory must not
  // count as the tool's. readlink adds no terminator, so the zeroed buffers and the byte held back
  // supply it.
  if (readlink("/proc/self/exe", mine, sizeof mine - 1) < 0 ||
      readlink((proc + "/exe").c_str(), theirs, sizeof theirs - 1) < 0 ||
      std::string(mine) == theirs) {
    return 0;
  }
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    // For "VmHWM:   1234 kB", substr(6) drops the label, and stol skips the blanks and stops at
    // the unit, giving 1234.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

bool testingWindowsBuild() {
  std::string tool = environment("KAVRO2CSV", KAVRO2CSV_PATH);
  // The size test comes first, as the subtraction would wrap round on a shorter path.
  return tool.size() > 4 && tool.substr(tool.size() - 4) == ".exe";
}

std::string toolPath() { return environment("KAVRO2CSV", KAVRO2CSV_PATH); }

bool runsUnderRunner() { return !environment("KAVRO2CSV_RUNNER", "").empty(); }

bool testingElfOf32Bits() {
  std::ifstream tool(environment("KAVRO2CSV", KAVRO2CSV_PATH), std::ios::binary);
  char header[5] = {};
  tool.read(header, sizeof header);
  // A file shorter than five bytes leaves the stream failed, so the answer is false.
  return tool && std::string(header, 4) == "\177ELF" && header[4] == 1;  // ELFCLASS32
}

// The runner is split at white space only, so "a -b" becomes two words and quotes in it have no
// effect.
std::vector<std::string> toolCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command;
  std::istringstream runner(environment("KAVRO2CSV_RUNNER", ""));
  for (std::string word; runner >> word;) command.push_back(word);
  command.push_back(toolPath());
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Reads errno, so call it straight after the failing call. _exit keeps the forked copy from
// flushing the parent's stdio buffers or running its exit handlers.
void childSetupFailed(const char* what, int status) {
  const std::string reason =
      std::string("test set-up failed in the child: ") + what + ": " + std::strerror(errno) + "\n";
  (void)!write(STDERR_FILENO, reason.data(), reason.size());
  _exit(status);
}

pid_t startTool(const std::string& folder, int input_fd, int output_fd, int error_fd,
                void (*in_child)(), const std::vector<std::string>& args) {
  std::vector<std::string> command = toolCommand(args);
  std::vector<char*> argv;
  // These pointers reach into `command`, which must stay unchanged until execvp.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(input_fd, 0);
    dup2(output_fd, 1);
    dup2(error_fd, 2);
    // The streams are already redirected, so a failure here is reported in the tool's error
    // output. Status 126 means the folder, 127 the program.
    if (chdir(folder.c_str()) != 0) childSetupFailed("chdir to the test's folder", 126);
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    if (in_child != nullptr) in_child();
    execvp(argv[0], argv.data());
    childSetupFailed(argv[0], 127);
  }
  return child;
}

// Returns the exit status, 128 plus the signal number (139 for signal 11), or -1 when the time
// limit passes; then `peak_kib` is left unset.
int waitForTool(pid_t child, long* peak_kib, int time_limit_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
  int status = 0;
  long peak = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    // Sampled while the child runs, so a very short run may yield 0.
    if (peak_kib != nullptr) peak = std::max(peak, peakMemoryOfOther(child));
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (peak_kib != nullptr) *peak_kib = peak;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

ProgramRun runTool(const std::string& folder, const std::string& input,
                   const std::vector<std::string>& args, const RunOptions& options) {
  // The redirected streams live beside the folder, so that they are not
  // among the files the tool leaves in it.
  const std::string in_path =
      options.input_path != nullptr ? options.input_path : folder + ".stdin";
  const std::string out_path = folder + ".stdout";
  const std::string err_path = folder + ".stderr";
  // A file named by the caller is neither written here nor deleted below.
  if (options.input_path == nullptr) writeFile(in_path, input);
  int in = options.input_through_pipe ? pipeHolding(input) : open(in_path.c_str(), O_RDONLY);
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot redirect the tool");
  pid_t child = startTool(folder, in, out, err, options.in_child, args);
  close(in);
  close(out);
  close(err);

  ProgramRun run;
  // The output is complete only once the tool has ended, so wait before reading it.
  run.exit_status = waitForTool(child);
  run.console = readFile(out_path);
  run.errors = readFile(err_path);
  if (options.input_path == nullptr) unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

std::string makeTempFolder() {
  std::string pattern = environment("TMPDIR", "/tmp") + "/kavro2csv-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` becomes the folder's name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Lists one level, with the kind of entry as a suffix: a directory "sub" appears as "sub/". A
// folder that cannot be opened gives an empty map, as an empty one does.
std::map<std::string, std::string> readFolder(const std::string& folder) {
  std::map<std::string, std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    std::string path = folder + "/" + name;
    if (lstat(path.c_str(), &info) != 0) {
      files[name + "?"] = "";  // vanished, or cannot be looked at
    } else if (S_ISDIR(info.st_mode)) {
      files[name + "/"] = "";
    } else if (S_ISLNK(info.st_mode)) {
      // readFile follows the link, so this holds the target's bytes, or nothing if the link
      // dangles.
      files[name + "@"] = readFile(path);
    } else if (S_ISFIFO(info.st_mode)) {
      // Not opened, since reading a FIFO without a writer would block.
      files[name + "|"] = "";
    } else {
      files[name] = readFile(path);
    }
  }
  closedir(dir);
  return files;
}

// A file that cannot be opened reads as empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// lstat does not follow links, so a link to a directory is itself unlinked and its target is left
// alone. Entries go first, because rmdir takes only empty directories.
void removeTree(const std::string& path) {
  struct stat info;
  DIR* dir =
      lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? opendir(path.c_str()) : nullptr;
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") removeTree(path + "/" + name);
    }
    closedir(dir);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace kavro::testing
