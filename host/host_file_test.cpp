// SPDX-License-Identifier: MIT
#include "host/host_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "host/file_testing.h"
#include "tests/failure_messages.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kavro {
namespace {

using namespace std::string_literals;

TEST(HostFileTest, OpensForReadingOnlyWhatCanBeRead) {
  const TestFolder folder;
  const std::string book = folder.path("book.txt");
  ASSERT_TRUE(writeFile(book, "A\r\n\x1a"));
  struct Case {
    const char* title;
    std::string name;
    bool opens;
  };
  const Case cases[] = {
      {"an empty name", "", false},
      {"a folder", folder.path(), false},
      {"a missing file", book + ".missing", false},
      {"a file", book, true},
  };
  for (const Case& c : cases) {
    HostFile file;
    EXPECT_EQ(file.openForReading(c.name), c.opens) << c.title;
    EXPECT_EQ(file.isOpen(), c.opens) << c.title;
  }
  HostFile file;
  ASSERT_TRUE(file.openForReading(book));
  char bytes[8];
  const ReadResult got = file.readSome(bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, got.count), "A\r\n\x1a") << "the bytes as they are";
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.isOpen());
}

// The host gives facts, not rules: the size a file had when opened, reads at
// an offset from its first byte, and an end where the file now ends, even
// short of that size (whether that is an error is the book's rule).
TEST(HostFileTest, GivesTheSizeAtOpenAndReadsWhatIsThere) {
  const TestFolder folder;
  const std::string book = folder.path("book.txt");
  ASSERT_TRUE(writeFile(book, "A\r\nB\r\nC\r\n"));
  HostFile file;
  ASSERT_TRUE(file.openForReading(book));
  EXPECT_EQ(file.sizeAtOpen(), std::optional<std::uint64_t>(9));
  ASSERT_TRUE(file.canReadAt());
  char bytes[16];
  ReadResult got = file.readAt(3, bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, got.count), "B\r\nC\r\n");
  ASSERT_TRUE(writeFile(book, "A\r\n"));  // cut short under the reader
  got = file.readSome(bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, got.count), "A\r\n");
  got = file.readSome(bytes, sizeof bytes);
  EXPECT_EQ(got.count, 0u);
  EXPECT_FALSE(got.failed) << "the end where the file now ends";
  EXPECT_EQ(file.sizeAtOpen(), std::optional<std::uint64_t>(9));
  // On a local disk the size is the file's own, whether or not it could be
  // asked afresh; the tests' folder may lie on another (a container's
  // overlay), but both files there are alike.
  const bool current = file.sizeIsCurrent();
#ifdef __linux__
  struct statfs on {};
  ASSERT_EQ(::statfs(book.c_str(), &on), 0);
  const auto type = static_cast<unsigned long>(on.f_type);
  if (type == 0xEF53 || type == 0x01021994) {
    EXPECT_TRUE(current) << "on ext4 or tmpfs";
  }
#endif
  EXPECT_EQ(file.sizeNow(), std::optional<std::uint64_t>(3));

  // An existing file opened for writing, to be compared, has its size too.
  HostFile csv;
  ASSERT_EQ(csv.openForWriting(book), HostFile::WriteOpen::kOpenedExisting);
  EXPECT_EQ(csv.sizeAtOpen(), std::optional<std::uint64_t>(3));
  EXPECT_EQ(csv.sizeIsCurrent(), current);
  EXPECT_TRUE(csv.close());
  EXPECT_FALSE(csv.sizeIsCurrent()) << "nothing open, nothing known";
}

// The host would take a name with a NUL byte as the name before it, which may
// be another file, even the book: such a name opens nothing, creates nothing
// and has no identity.
TEST(HostFileTest, ANameWithANulByteNamesNoFile) {
  const TestFolder folder;
  const std::string existing = folder.path("existing.txt");
  const std::string fresh = folder.path("fresh.csv");
  ASSERT_TRUE(writeFile(existing, "old"));
  HostFile file;
  EXPECT_FALSE(file.openForReading(existing + "\0.csv"s));
  EXPECT_EQ(file.openForWriting(existing + "\0.csv"s), HostFile::WriteOpen::kFailed);
  EXPECT_EQ(file.openForWriting(fresh + "\0.csv"s), HostFile::WriteOpen::kFailed);
  EXPECT_EQ(
      compareIdentities(HostFile::identityOf(existing + "\0.csv"s), HostFile::identityOf(existing)),
      Sameness::kUnknown);
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_FALSE(std::ifstream(fresh).is_open()) << "nothing was created";
}

// Size and time of last write tell a regular file seen through two mounts;
// a pipe's or FIFO's say nothing, and a FIFO must never be taken for an
// empty book written in the same tick.
TEST(HostFileTest, OnlyARegularFileHasAStamp) {
  const TestFolder folder;
  const std::string book = folder.path("stamped.txt");
  ASSERT_TRUE(writeFile(book, "A\r\n"));
  const FileIdentity file = HostFile::identityOf(book);
  EXPECT_TRUE(file.stamp.known);
  EXPECT_EQ(file.stamp.size, 3u);
#ifndef _WIN32
  // Two times of last write less than a second apart are two stamps.
  const std::string other = folder.path("other.txt");
  ASSERT_TRUE(writeFile(other, "A\r\n"));
  const timespec whole[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
  const timespec half[2] = {{1'700'000'000, 500'000'000}, {1'700'000'000, 500'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), whole, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), half, 0), 0);
  EXPECT_NE(HostFile::identityOf(book).stamp, HostFile::identityOf(other).stamp);
  const std::string fifo = folder.path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FileIdentity pipe = HostFile::identityOf(fifo);
  EXPECT_TRUE(pipe.preferred.known) << "it is still told apart by its ID";
  EXPECT_FALSE(pipe.stamp.known);
#endif
}

#ifndef _WIN32
// A read at an offset that fails, and would fail again however often it were
// tried (the descriptor under the open book swapped for one that cannot
// read: EBADF), is reported at once, not retried for ever. A child does the
// read, under an alarm, so that a read that never returns fails the test.
TEST(HostFileTest, AReadAtAnOffsetThatKeepsFailingIsReported) {
  const TestFolder folder;
  const std::string book = folder.path("book.txt");
  ASSERT_TRUE(writeFile(book, "A\r\nB\r\nC\r\n"));
  const int next_fd = ::open("/dev/null", O_RDONLY);  // the descriptor the book gets next
  ASSERT_GE(next_fd, 0);
  ::close(next_fd);
  HostFile file;
  ASSERT_TRUE(file.openForReading(book));
  ASSERT_TRUE(file.canReadAt());
  char bytes[16];
  ASSERT_EQ(file.readAt(3, bytes, sizeof bytes).count, 6u) << "the book has descriptor " << next_fd;
#if KAVRO2CSV_CROSS_TESTS
  // Under qemu's user mode the child neither reports the read nor is ended
  // by its alarm: the kernel's behaviour cannot be seen there.
  GTEST_SKIP() << "the emulator does not read as the kernel does";
#endif
  // Only where the book did get that descriptor.
  struct stat at_descriptor {};
  struct stat of_book {};
  if (::fstat(next_fd, &at_descriptor) != 0 || ::stat(book.c_str(), &of_book) != 0 ||
      at_descriptor.st_ino != of_book.st_ino || at_descriptor.st_dev != of_book.st_dev) {
    GTEST_SKIP() << "the book did not get descriptor " << next_fd;
  }
  const int write_only = ::open(book.c_str(), O_WRONLY);
  ASSERT_GE(write_only, 0);
  ASSERT_EQ(::dup2(write_only, next_fd), next_fd);
  ::close(write_only);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);
    const ReadResult got = file.readAt(3, bytes, sizeof bytes);
    ::_exit(got.failed && got.count == 0 ? 0 : 1);
  }
  int status = 0;
  // Waited for no longer than the child's own alarm and a margin.
  pid_t waited = 0;
  for (int tries = 0; tries < 300 && (waited = ::waitpid(child, &status, WNOHANG)) == 0; ++tries) {
    ::usleep(50'000);
  }
  if (waited == 0) {
    ::kill(child, SIGKILL);
    waited = ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the child did not end in 15 seconds";
  }
  ASSERT_EQ(waited, child);
  EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      << "the read was still being tried after 10 seconds";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read was not reported failed";
}
#endif

}  // namespace
}  // namespace kavro
