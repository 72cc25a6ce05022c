// SPDX-License-Identifier: MIT
// The book, a copy of it, or an old CSV is never emptied on a fact that
// could not be had. Whole-program runs where the evidence is hard to get: a
// book read once (a pipe, a FIFO, standard input's own file), files that
// read short of their size or keep less than was written, system calls made
// to fail (strace), FUSE views that misbehave (tests/fuse_view.py) and sshfs
// whose cached sizes cannot be refreshed. What cannot be made here is
// skipped with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/console_texts.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

const texts::Set& kTexts = texts::kShiftJis;

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The tool's command line, quoted for the shell.
std::string toolForShell() {
  std::string line;
  for (const std::string& word : toolCommand({})) line += shellQuoted(word) + " ";
  return line;
}

// The tool run by strace with `options`. LeakSanitizer cannot work under
// ptrace: a sanitized build keeps its other checks.
std::string toolUnderStrace(const std::vector<std::string>& options) {
  std::string line =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -o /dev/null ";
  for (const std::string& word : options) line += shellQuoted(word) + " ";
  return line + toolForShell();
}

// A book of `entries` entries, each of three short lines.
std::string bookOf(int entries) {
  std::string book;
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    book += "Name " + n + "\r\nAddress " + n + "\r\n090-" + n + "\r\n";
  }
  return book;
}

// What a refused run shows: both prompts, then `message`.
std::string refused(std::string_view message) {
  return askBookBytes() + askCsvBytes() + messageBytes(message);
}

// Runs `command` with /bin/sh in `folder`, its output to `folder`/console;
// its exit status.
int runShell(const std::string& folder, const std::string& command) {
  const int status = std::system(
      ("cd " + shellQuoted(folder) + " && { " + command + " ; } >console 2>errors").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool linuxBuildNatively() { return !testingWindowsBuild() && !runsUnderRunner(); }

// Whether `folder` lies on ext2/3/4 or tmpfs, which the tool takes at their
// word for a file's size (a container's overlay it does not).
bool onDiskKeptHere(const std::string& folder) {
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type);
  return type == 0xEF53 || type == 0x01021994;
}

// Whether strace can trace here (a container may forbid ptrace).
bool straceTraces() { return shell("strace -f -qq -o /dev/null true >/dev/null 2>&1"); }

// A book that cannot be read again (a pipe, a FIFO, standard input's own
// file read from where the names end) is compared through its first block,
// which is read whole before the CSV is touched: the book's file typed as
// the CSV is refused while the writer is still writing.
TEST(KeepingTheBookTest, ABookReadOnceIsComparedThroughItsFirstBlock) {
  if (testingWindowsBuild()) GTEST_SKIP() << "no /dev/stdin or FIFO on Windows";
  const std::string folder = makeTempFolder();
  const std::string book = bookOf(60000);  // about 1.5 MB: more than a pipe or a block holds
  writeFile(folder + "/address.txt", book);
  writeFile(folder + "/address.bak", book);
  ASSERT_EQ(mkfifo((folder + "/book.fifo").c_str(), 0600), 0);
  const std::string tool = toolForShell();
  const std::string names_and_book = "/dev/stdin\r\nnames.txt\r\n" + book;
  writeFile(folder + "/names.txt", names_and_book);
  const std::string saved_anew = bookOf(10);
  writeFile(folder + "/saved.tmp", saved_anew);
  struct Case {
    const char* what;
    std::string command;
    const char* kept;
    const std::string& kept_bytes;
  };
  const Case cases[] = {
      {"the README's pipe, the book typed as the CSV",
       "{ printf '/dev/stdin\\r\\naddress.txt\\r\\n'; cat address.txt; } | " + tool, "address.txt",
       book},
      {"standard input a file of the names and the book, the book typed as the CSV",
       "{ printf '/dev/stdin\\r\\naddress.txt\\r\\n'; cat address.txt; } >input.txt && " + tool +
           "<input.txt",
       "address.txt", book},
      {"a FIFO fed from the book, its copy typed as the CSV",
       "{ cat address.txt >book.fifo & } && printf 'book.fifo\\r\\naddress.bak\\r\\n' | " + tool,
       "address.bak", book},
      {"a pipe fed from a file of the names and the book, that file typed as the CSV",
       "cat names.txt | " + tool, "names.txt", names_and_book},
      {"the book saved anew by rename while the tool waits for the CSV's name",
       "{ printf 'address.txt\\r\\n'; sleep 1; mv saved.tmp address.txt; "
       "printf 'address.txt\\r\\n'; } | " +
           tool,
       "address.txt", saved_anew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runShell(folder, c.command), 1);
    EXPECT_SAME_BYTES(readFile(folder + "/console"), refused(kTexts.same_file));
    EXPECT_SAME_BYTES(readFile(folder + "/" + c.kept), c.kept_bytes) << c.kept << " was changed";
  }
  writeFile(folder + "/address.txt", book);
  // The same ways, into a CSV made earlier from the book and a new name.
  writeFile(folder + "/old.csv", model::csv(book));
  EXPECT_EQ(
      runShell(folder, "{ printf '/dev/stdin\\r\\nold.csv\\r\\n'; cat address.txt; } | " + tool),
      0);
  EXPECT_SAME_BYTES(readFile(folder + "/old.csv"), model::csv(book));
  EXPECT_EQ(runShell(folder,
                     "{ cat address.txt >book.fifo & } && printf "
                     "'book.fifo\\r\\nnew.csv\\r\\n' | " +
                         tool),
            0);
  EXPECT_SAME_BYTES(readFile(folder + "/new.csv"), model::csv(book));
  removeTree(folder);
}

// A CSV made earlier from a book whose first line is longer than the block
// compared first agrees with that block: it is told from the book further
// on, where the book can be read again, and replaced.
TEST(KeepingTheBookTest, ACsvMadeEarlierIsReplacedWhateverTheFirstLine) {
  const std::string folder = makeTempFolder();
  const std::string book = std::string(600 * 1024, 'x') + "\r\nB\r\nC\r\n" + bookOf(2);
  writeFile(folder + "/book.txt", book);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "a new name" : "the CSV made before");
    const ProgramRun run = runTool(folder, "book.txt\r\nout.csv\r\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_SAME_BYTES(run.console, askBookBytes() + askCsvBytes());
    EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), model::csv(book));
  }
  // A copy of the book still agrees all the way.
  writeFile(folder + "/copy.txt", book);
  const ProgramRun run = runTool(folder, "book.txt\r\ncopy.txt\r\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_SAME_BYTES(readFile(folder + "/copy.txt"), book);
  removeTree(folder);
}

// Files whose size says other than their reads (sysfs), or that keep less
// than was written to them (procfs), are never taken at their word.
TEST(KeepingTheBookTest, FilesThatReadShortOrKeepLess) {
  if (testingWindowsBuild()) GTEST_SKIP() << "sysfs and procfs are Linux's";
  const std::string folder = makeTempFolder();
  writeFile(folder + "/address.txt", bookOf(100000));
  writeFile(folder + "/out.csv", "old contents");
  struct stat info;
  const char* const sys_book = "/sys/devices/system/cpu/online";
  if (stat(sys_book, &info) == 0 && info.st_size > 64) {
    const ProgramRun run = runTool(folder, std::string(sys_book) + "\r\nout.csv\r\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_SAME_BYTES(run.console, refused(kTexts.cannot_read));
    EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), "old contents");
  }
  const ProgramRun run = runTool(folder, "address.txt\r\n/proc/self/comm\r\n");
  EXPECT_EQ(run.exit_status, 1) << "procfs keeps 15 bytes of what was written";
  EXPECT_SAME_BYTES(run.console, refused(kTexts.cannot_write));
  removeTree(folder);
}

// Each fact that decides whether the CSV may be emptied, made to fail by
// strace's fault injection: the CSV is left as it was, with status 1.
TEST(KeepingTheBookTest, AFactThatCannotBeHadChangesNothing) {
  if (!linuxBuildNatively()) GTEST_SKIP() << "strace traces the native Linux build alone";
  if (!straceTraces()) GTEST_SKIP() << "no strace here, or it may not trace";
  const std::string folder = makeTempFolder();
  const std::string book = "A\r\nB\r\nC\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> strace;  // its options
    std::string book;
    std::string csv_before;
    int status;
    std::string_view message;  // empty: none
    std::string csv_after;
  };
  const std::string old = "old contents";
  auto fault = [](const char* path, const char* inject) {
    return std::vector<std::string>{"-P", path, "-e", std::string("inject=") + inject};
  };
  const Case cases[] = {
      {"every read of the book fails", fault("book.txt", "read,pread64:error=EIO"), book, old, 1,
       kTexts.cannot_read, old},
      {"the book's first read finds nothing", fault("book.txt", "read:retval=0"), book, old, 1,
       kTexts.cannot_read, old},
      {"the CSV's comparison read fails", fault("out.csv", "pread64:error=EIO"), book, old, 1,
       kTexts.same_file, old},
      {"the CSV's comparison read fails, the book empty", fault("out.csv", "pread64:error=EIO"), "",
       old, 1, kTexts.same_file, old},
      {"the CSV's comparison read finds nothing", fault("out.csv", "pread64:retval=0"), book, old,
       1, kTexts.same_file, old},
      {"the CSV cannot be looked at", fault("out.csv", "fstat,newfstatat:error=EIO"), book, old, 1,
       kTexts.cannot_create, old},
      {"the cut-back fails", fault("out.csv", "ftruncate:error=EIO"), book, old, 1,
       kTexts.cannot_create, old},
      {"the CSV's close fails", fault("out.csv", "close:error=EIO"), book, old, 1,
       kTexts.cannot_write, model::csv(book)},
      {"the forced refresh fails, on a local disk",
       {"-e", "inject=statx:error=ENOSYS"},
       book,
       old,
       0,
       {},
       model::csv(book)},
      {"the forced refresh fails, an empty CSV on a local disk",
       {"-e", "inject=statx:error=ENOSYS"},
       book,
       "",
       0,
       {},
       model::csv(book)},
      {"the forced refresh fails, an empty book on a local disk",
       {"-e", "inject=statx:error=ENOSYS"},
       "",
       old,
       0,
       {},
       ""},
  };
  const bool local_disk = onDiskKeptHere(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty file is known to be empty only on a file system kept here.
    const bool empty_either = c.book.empty() || c.csv_before.empty();
    if (empty_either && !local_disk && c.status == 0) continue;
    writeFile(folder + "/book.txt", c.book);
    writeFile(folder + "/out.csv", c.csv_before);
    writeFile(folder + "/names.txt", "book.txt\r\nout.csv\r\n");
    EXPECT_EQ(runShell(folder, toolUnderStrace(c.strace) + "<names.txt"), c.status)
        << readFile(folder + "/errors");
    const std::string shown = askBookBytes() + askCsvBytes();
    EXPECT_SAME_BYTES(readFile(folder + "/console"),
                      c.message.empty() ? shown : shown + messageBytes(c.message));
    EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), c.csv_after);
    EXPECT_SAME_BYTES(readFile(folder + "/book.txt"), c.book);
  }
  removeTree(folder);
}

// A FUSE view of `real` at `mount` (tests/fuse_view.py) in one of its
// modes, unmounted when destroyed.
class FuseView {
 public:
  FuseView(const std::string& real, const std::string& mount, const char* mode) : mount_(mount) {
    const std::string script = std::string(KAVRO2CSV_SOURCE_DIR) + "/tests/fuse_view.py";
    mounted_ = shell("mkdir -p " + shellQuoted(mount) + " && { /usr/bin/python3 " +
                     shellQuoted(script) + " " + shellQuoted(real) + " " + shellQuoted(mount) +
                     " " + mode + " >/dev/null 2>&1 & } && for i in $(seq 50); do mountpoint -q " +
                     shellQuoted(mount) + " && exit 0; sleep 0.1; done; exit 1");
  }
  ~FuseView() {
    if (mounted_) (void)shell("fusermount3 -u " + shellQuoted(mount_) + " 2>/dev/null");
  }
  bool mounted() const { return mounted_; }

 private:
  std::string mount_;
  bool mounted_ = false;
};

// Views that read otherwise than their sizes say, or than the file did a
// moment ago: the book, under the view or under its real name, stays whole.
TEST(FuseViewTest, AViewThatReadsOtherwiseNeverCostsTheBook) {
  if (testingWindowsBuild()) GTEST_SKIP() << "tried with the Linux build";
  if (!shell("/usr/bin/python3 -c 'import fusepy' 2>/dev/null && command -v fusermount3 "
             ">/dev/null")) {
    GTEST_SKIP() << "no python3-fusepy or fuse3 here";
  }
  const std::string folder = makeTempFolder();
  ASSERT_TRUE(shell("mkdir " + shellQuoted(folder + "/real")));
  const std::string book = bookOf(300000);  // more than the look-ahead's and a block's reach
  const std::string long_book = "A\r\n" + std::string(3 << 20, 'x') + "\r\nC\r\n" + bookOf(3);
  writeFile(folder + "/real/book.txt", book);
  writeFile(folder + "/real/long.txt", long_book);
  struct Case {
    const char* what;
    const char* mode;
    const char* names;
    std::string_view message;
  };
  const Case cases[] = {
      {"a second read at the start finds nothing: the book there, its real name the CSV",
       "reread-empty", "view/book.txt\r\nreal/book.txt\r\n", kTexts.same_file},
      {"reads for writing find nothing: the book's view as its CSV", "rw-empty",
       "real/book.txt\r\nview/book.txt\r\n", kTexts.same_file},
      {"the long entry's line ends gone when it is read", "reread-blank",
       "view/long.txt\r\ncsv.fifo\r\n", kTexts.cannot_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FuseView view(folder + "/real", folder + "/view", c.mode);
    if (!view.mounted()) {
      removeTree(folder);
      GTEST_SKIP() << "the FUSE view would not mount (needs root or /dev/fuse)";
    }
    std::string command = "printf " + shellQuoted(c.names) + " | " + toolForShell();
    if (std::string_view(c.names).find("csv.fifo") != std::string_view::npos) {
      // A pipe, which cannot be cut back, takes what streams.
      command = "rm -f csv.fifo && mkfifo csv.fifo && { cat csv.fifo >csv.out & } && " + command;
    }
    EXPECT_EQ(runShell(folder, command), 1) << readFile(folder + "/errors");
    EXPECT_SAME_BYTES(readFile(folder + "/console"), refused(c.message));
    EXPECT_SAME_BYTES(readFile(folder + "/real/book.txt"), book);
    EXPECT_SAME_BYTES(readFile(folder + "/real/long.txt"), long_book);
  }
  // A daemon that answers even a forced refresh from its own cache, which
  // still says 0 for a file written since: empty is no evidence, either way.
  FuseView view(folder + "/real", folder + "/view", "cached-sizes");
  ASSERT_TRUE(view.mounted());
  for (const char* names : {"view/b.txt\r\nreal/b.txt\r\n", "real/c.txt\r\nview/c.txt\r\n"}) {
    SCOPED_TRACE(names);
    for (const char* leaf : {"/b.txt", "/c.txt"}) {
      writeFile(folder + "/real" + leaf, "");
      ASSERT_EQ(readFile(folder + "/view" + leaf), "");  // the view now holds its size: 0
      writeFile(folder + "/real" + leaf, book);
    }
    EXPECT_EQ(runShell(folder, "printf " + shellQuoted(names) + " | " + toolForShell()), 1);
    const bool book_in_view = names[0] == 'v';
    EXPECT_SAME_BYTES(readFile(folder + "/console"),
                      refused(book_in_view ? kTexts.cannot_read : kTexts.same_file));
    EXPECT_SAME_BYTES(readFile(folder + "/real/b.txt"), book);
    EXPECT_SAME_BYTES(readFile(folder + "/real/c.txt"), book);
  }
  // The same view as an overlay's lower layer: the overlay's sizes are its
  // layers', no better.
  writeFile(folder + "/real/d.txt", "");
  ASSERT_EQ(readFile(folder + "/view/d.txt"), "");
  writeFile(folder + "/real/d.txt", book);
  const std::string merged = folder + "/merged";
  if (shell("mkdir " + shellQuoted(merged) + " " + shellQuoted(folder + "/up") + " " +
            shellQuoted(folder + "/work") + " && mount -t overlay overlay -o lowerdir=" +
            shellQuoted(folder + "/view") + ",upperdir=" + shellQuoted(folder + "/up") +
            ",workdir=" + shellQuoted(folder + "/work") + " " + shellQuoted(merged) +
            " 2>/dev/null")) {
    EXPECT_EQ(runShell(folder, "printf 'merged/d.txt\\r\\nreal/d.txt\\r\\n' | " + toolForShell()),
              1);
    EXPECT_SAME_BYTES(readFile(folder + "/console"), refused(kTexts.cannot_read));
    EXPECT_SAME_BYTES(readFile(folder + "/real/d.txt"), book);
    (void)shell("umount " + shellQuoted(merged));
  }
  removeTree(folder);
}

// sshfs, talking to the SFTP server directly, still caching a size of 0 for
// a file written since, while its attributes cannot be asked afresh (statx
// refused, as by an old kernel or a container's seccomp profile): the empty
// size is no evidence, on either side. And two sshfs mounts whose files share
// inode numbers: the book is standard input's own file only when its bytes
// before where standard input stands are the names.
TEST(FuseViewTest, SshfsSizesAndIdentitiesAreNoEvidenceAlone) {
  const std::string folder = makeTempFolder();
  const std::string fake_ssh = folder + "/fakessh";
  writeFile(fake_ssh, "#!/bin/sh\nexec /usr/lib/openssh/sftp-server\n");
  const std::string mount_a = folder + "/a";
  const std::string mount_b = folder + "/b";
  auto sshfs = [&](const std::string& real, const std::string& mount) {
    return shell("mkdir -p " + shellQuoted(real) + " " + shellQuoted(mount) +
                 " && sshfs -o ssh_command=" + shellQuoted(fake_ssh) +
                 " localhost:" + shellQuoted(real) + " " + shellQuoted(mount) + " 2>/dev/null");
  };
  const bool mounted = shell("chmod +x " + shellQuoted(fake_ssh)) &&
                       sshfs(folder + "/real", mount_a) && sshfs(folder + "/other", mount_b);
  if (!mounted) {
    (void)shell("fusermount3 -u " + shellQuoted(mount_a) + " 2>/dev/null");
    removeTree(folder);
    GTEST_SKIP() << "no FUSE here, or no sshfs or sftp-server";
  }
  const std::string book = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n";
  if (linuxBuildNatively() && straceTraces()) {
    const std::string strace = toolUnderStrace({"-e", "inject=statx:error=ENOSYS"});
    for (const auto& [names, message] :
         {std::pair{"real/fresh.txt\r\na/fresh.txt\r\n", kTexts.same_file},
          std::pair{"a/fresh.txt\r\nreal/fresh.txt\r\n", kTexts.cannot_read}}) {
      SCOPED_TRACE(names);
      writeFile(folder + "/real/fresh.txt", "");
      ASSERT_EQ(readFile(mount_a + "/fresh.txt"), "");  // sshfs now holds its size: 0
      writeFile(folder + "/real/fresh.txt", book);
      EXPECT_EQ(runShell(folder, "printf " + shellQuoted(names) + " | " + strace), 1);
      EXPECT_SAME_BYTES(readFile(folder + "/console"), refused(message));
      EXPECT_SAME_BYTES(readFile(folder + "/real/fresh.txt"), book);
    }
  }
  // Standard input a file of the names and the book, the book read from it
  // as /dev/stdin, and the same file through sshfs as the CSV.
  if (!testingWindowsBuild()) {
    const std::string in_file = "/dev/stdin\r\n" + mount_a + "/in.txt\r\n" + book;
    writeFile(folder + "/real/in.txt", in_file);
    const std::string in_path = folder + "/real/in.txt";
    const ProgramRun run = runTool(folder, "", {}, {.input_path = in_path.c_str()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_SAME_BYTES(run.console, refused(kTexts.same_file));
    EXPECT_SAME_BYTES(readFile(in_path), in_file);
  }
  // The book saved anew by rename while the tool waits for the second name,
  // which names the new file through sshfs.
  if (!testingWindowsBuild()) {
    writeFile(folder + "/real/ab.txt", book);
    const std::string saved = bookOf(4);
    writeFile(folder + "/real/ab.tmp", saved);
    EXPECT_EQ(runShell(folder,
                       "{ printf 'real/ab.txt\\r\\n'; sleep 1; mv real/ab.tmp real/ab.txt; "
                       "printf 'a/ab.txt\\r\\n'; } | " +
                           toolForShell()),
              1);
    EXPECT_SAME_BYTES(readFile(folder + "/console"), refused(kTexts.same_file));
    EXPECT_SAME_BYTES(readFile(folder + "/real/ab.txt"), saved);
  }
  // The names first in one mount, the book first in the other: the first
  // file each mount is asked about.
  std::string book_name = mount_b + "/book.txt";
  if (testingWindowsBuild()) {
    book_name = "Z:" + book_name;
    for (char& c : book_name) c = c == '/' ? '\\' : c;
  }
  writeFile(folder + "/real/names.txt", book_name + "\r\nout.csv\r\n" + book);
  writeFile(folder + "/other/book.txt", book);
  const std::string names = mount_a + "/names.txt";
  const ProgramRun run = runTool(folder, "", {}, {.input_path = names.c_str()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_SAME_BYTES(readFile(folder + "/out.csv"), model::csv(book)) << "read from its own start";
  for (const std::string& mount : {mount_a, mount_b}) {
    (void)shell("fusermount3 -u " + shellQuoted(mount) + " 2>/dev/null");
  }
  removeTree(folder);
}

// A loop device over a file from an offset on: the book's bytes stand there
// in the file, not at its start. The file is kept, and so is a CSV that
// merely differs: a book on a block device empties no file that is not
// empty. A new name is still created.
TEST(BlockDeviceTest, ABookAtAnOffsetInItsBackingFileKeepsThatFile) {
  if (testingWindowsBuild()) GTEST_SKIP() << "tried with the Linux build";
  if (geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
  const std::string folder = makeTempFolder();
  const std::string book = bookOf(3);
  const std::string image = std::string(4096, '\0') + book + std::string(8192, '\0');
  writeFile(folder + "/disk.img", image);
  writeFile(folder + "/other.csv", "old contents");
  const std::string name_file = folder + "/device";
  if (!shell("losetup -f --show -o 4096 " + shellQuoted(folder + "/disk.img") + " >" +
             shellQuoted(name_file) + " 2>/dev/null")) {
    removeTree(folder);
    GTEST_SKIP() << "no loop device here";
  }
  std::string device = readFile(name_file);
  if (!device.empty() && device.back() == '\n') device.pop_back();
  for (const char* csv : {"disk.img", "other.csv"}) {
    SCOPED_TRACE(csv);
    const ProgramRun run = runTool(folder, device + "\r\n" + csv + "\r\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_SAME_BYTES(run.console, refused(kTexts.same_file));
  }
  EXPECT_SAME_BYTES(readFile(folder + "/disk.img"), image);
  EXPECT_SAME_BYTES(readFile(folder + "/other.csv"), "old contents");
  const ProgramRun run = runTool(folder, device + "\r\nnew.csv\r\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_SAME_BYTES(readFile(folder + "/new.csv"), model::csv(book));
  (void)shell("losetup -d " + shellQuoted(device));
  removeTree(folder);
}

// A book in a file system mounted from an image file: the image holds the
// book, and is kept.
TEST(BlockDeviceTest, TheImageABooksFileSystemIsMountedFromIsKept) {
  if (testingWindowsBuild()) GTEST_SKIP() << "tried with the Linux build";
  if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
  const std::string folder = makeTempFolder();
  const std::string image = folder + "/disk.img";
  const std::string mount = folder + "/mnt";
  if (!shell("truncate -s 8M " + shellQuoted(image) + " && mkfs.ext4 -q " + shellQuoted(image) +
             " 2>/dev/null && mkdir " + shellQuoted(mount) + " && mount -o loop " +
             shellQuoted(image) + " " + shellQuoted(mount) + " 2>/dev/null")) {
    removeTree(folder);
    GTEST_SKIP() << "no loop mount here (mkfs.ext4, mount -o loop)";
  }
  const std::string book = bookOf(3);
  writeFile(mount + "/book.txt", book);
  const ProgramRun run = runTool(folder, "mnt/book.txt\r\ndisk.img\r\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_SAME_BYTES(run.console, refused(kTexts.same_file));
  EXPECT_SAME_BYTES(readFile(mount + "/book.txt"), book);
  EXPECT_GT(readFile(image).size(), 1000000u) << "the image was emptied";
  (void)shell("umount " + shellQuoted(mount));
  removeTree(folder);
}

}  // namespace
}  // namespace kavro::testing
