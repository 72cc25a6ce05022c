// SPDX-License-Identifier: MIT
// The book under names its file system does not show as its own, and CSV
// names that reach no file: FUSE mounts (sshfs talking to the SFTP server
// directly, bindfs), which give one file other inode numbers and times, and
// a loop device. They need FUSE or root; where a mount or device cannot be
// had, the test is skipped with the reason. The book must come out of every
// refused run byte for byte as it went in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "app/console_texts.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

const std::string kBook = "A\r\nB\r\nC\r\n";
const std::string kCsv = model::csv(kBook);
const texts::Set& kTexts = texts::kShiftJis;

// Runs `command` with /bin/sh; true when it succeeded.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// `real` mounted at `sshfs` through the SFTP server, with no ssh between,
// symbolic links resolved by the server; and at `bindfs`. Unmounted when
// destroyed.
class FuseMounts {
 public:
  explicit FuseMounts(const std::string& folder) : folder_(folder) {
    const std::string fake_ssh = folder + "/fakessh";
    writeFile(fake_ssh, "#!/bin/sh\nexec /usr/lib/openssh/sftp-server\n");
    sshfs_ =
        shell("chmod +x " + shellQuoted(fake_ssh) + " && mkdir " + shellQuoted(folder + "/sshfs") +
              " && sshfs -o ssh_command=" + shellQuoted(fake_ssh) +
              ",follow_symlinks localhost:" + shellQuoted(folder + "/real") + " " +
              shellQuoted(folder + "/sshfs") + " 2>/dev/null");
    bindfs_ = shell("mkdir " + shellQuoted(folder + "/bindfs") + " && bindfs " +
                    shellQuoted(folder + "/real") + " " + shellQuoted(folder + "/bindfs") +
                    " 2>/dev/null");
  }
  ~FuseMounts() {
    for (const char* mount : {"/sshfs", "/bindfs"}) {
      (void)shell("fusermount3 -u " + shellQuoted(folder_ + mount) + " 2>/dev/null");
    }
  }
  bool both() const { return sshfs_ && bindfs_; }

 private:
  std::string folder_;
  bool sshfs_ = false;
  bool bindfs_ = false;
};

TEST(FuseMountTest, AnAliasOfTheBookIsNeverItsCsv) {
  const std::string folder = makeTempFolder();
  ASSERT_TRUE(shell("mkdir " + shellQuoted(folder + "/real")));
  writeFile(folder + "/real/book.txt", kBook);
  ASSERT_TRUE(shell("cd " + shellQuoted(folder + "/real") +
                    " && ln book.txt copy.csv && ln -s book.txt link.csv"));
  {
    FuseMounts mounts(folder);
    if (!mounts.both()) {
      removeTree(folder);
      GTEST_SKIP() << "no FUSE here, or no sshfs, sftp-server or bindfs";
    }
    // sshfs numbers inodes by path and gives times in whole seconds; bindfs
    // shows the files on a volume of its own.
    const char* const pairs[][2] = {
        {"sshfs/book.txt", "sshfs/copy.csv"}, {"sshfs/book.txt", "sshfs/link.csv"},
        {"real/book.txt", "sshfs/book.txt"},  {"sshfs/book.txt", "real/copy.csv"},
        {"real/book.txt", "sshfs/copy.csv"},  {"bindfs/book.txt", "real/copy.csv"},
        {"real/book.txt", "bindfs/copy.csv"}, {"bindfs/book.txt", "sshfs/link.csv"},
    };
    for (int round = 0; round < 3; ++round) {
      for (const auto& [book, csv] : pairs) {
        SCOPED_TRACE(std::string(book) + " into " + csv);
        const ProgramRun run = runTool(folder, std::string(book) + "\r\n" + csv + "\r\n");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_SAME_BYTES(run.console,
                          askBookBytes() + askCsvBytes() + messageBytes(kTexts.same_file));
        ASSERT_SAME_BYTES(readFile(folder + "/real/book.txt"), kBook);
      }
    }

    // Empty when sshfs last looked at it, then written behind its back: its
    // cached size must neither hide the book's bytes, on either side, nor
    // leave a CSV's old bytes. The Windows build has no call that asks for
    // fresh attributes, and under Wine reads stop at Linux's cached size.
    if (!testingWindowsBuild()) {
      for (const auto& [book, csv] : {std::pair{"real/fresh.txt", "sshfs/fresh.txt"},
                                      std::pair{"sshfs/fresh.txt", "real/fresh.txt"}}) {
        SCOPED_TRACE(std::string(book) + " into " + csv + ", cached empty");
        writeFile(folder + "/real/fresh.txt", "");
        ASSERT_SAME_BYTES(readFile(folder + "/sshfs/fresh.txt"), "");
        writeFile(folder + "/real/fresh.txt", kBook);
        const ProgramRun run = runTool(folder, std::string(book) + "\r\n" + csv + "\r\n");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_SAME_BYTES(run.console,
                          askBookBytes() + askCsvBytes() + messageBytes(kTexts.same_file));
        EXPECT_SAME_BYTES(readFile(folder + "/real/fresh.txt"), kBook);
      }
    }
    writeFile(folder + "/real/x.csv", "");
    ASSERT_SAME_BYTES(readFile(folder + "/sshfs/x.csv"), "");
    writeFile(folder + "/real/x.csv", std::string(80, 'x'));
    const ProgramRun run = runTool(folder, "real/book.txt\r\nsshfs/x.csv\r\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_SAME_BYTES(readFile(folder + "/real/x.csv"), kCsv);
  }
  removeTree(folder);
}

// A loop device over a file in the test's folder, detached when destroyed.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const std::string name_file = image + ".device";
    if (geteuid() == 0 && shell("losetup -f --show " + shellQuoted(image) + " >" +
                                shellQuoted(name_file) + " 2>/dev/null")) {
      name_ = readFile(name_file);
      if (!name_.empty() && name_.back() == '\n') name_.pop_back();
    }
  }
  ~LoopDevice() {
    if (!name_.empty()) (void)shell("losetup -d " + shellQuoted(name_));
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// What lies on a block device: the start of a disk, a partition table.
TEST(BlockDeviceTest, IsNoCsvAndAsStandardInputIsReadWhereTheNamesEnd) {
  const std::string folder = makeTempFolder();
  // The names, then the book, then a Ctrl-Z before the device's zeros.
  const std::string on_disk = "/dev/stdin\r\nblk.csv\r\n" + kBook + "\x1a";
  writeFile(folder + "/disk.img", on_disk + std::string(64 * 1024 - on_disk.size(), '\0'));
  writeFile(folder + "/book.txt", kBook);
  const std::string image = readFile(folder + "/disk.img");
  {
    LoopDevice device(folder + "/disk.img");
    if (device.name().empty()) {
      removeTree(folder);
      GTEST_SKIP() << "a loop device needs root and losetup";
    }
    // Under Wine the device is a file on drive Z:, of type FILE_TYPE_DISK.
    std::string csv_name = device.name();
    if (testingWindowsBuild()) {
      csv_name = "Z:" + csv_name;
      for (char& c : csv_name) c = c == '/' ? '\\' : c;
    }
    ProgramRun run = runTool(folder, "book.txt\r\n" + csv_name + "\r\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_SAME_BYTES(run.console,
                      askBookBytes() + askCsvBytes() + messageBytes(kTexts.cannot_create));
    EXPECT_SAME_BYTES(readFile(folder + "/disk.img"), image) << "the device was written to";

    if (!testingWindowsBuild()) {  // there is no /dev/stdin on Windows
      run = runTool(folder, "", {}, {.input_path = device.name().c_str()});
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_SAME_BYTES(run.console, askBookBytes() + askCsvBytes());
      EXPECT_SAME_BYTES(readFile(folder + "/blk.csv"), kCsv);
    }
  }
  removeTree(folder);
}

}  // namespace
}  // namespace kavro::testing
