// SPDX-License-Identifier: MIT
#include "host/host_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/file_testing.h"
#include "tests/failure_messages.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kavro {
namespace {

using namespace std::string_literals;

TEST(HostFileTest, OpensForReadingOnlyWhatCanBeRead) {
  const std::string book = tempPath("host_file_test_book.txt");
  writeFile(book, "A\r\n\x1a");
  struct Case {
    const char* title;
    std::string name;
    bool opens;
  };
  const Case cases[] = {
      {"an empty name", "", false},
      {"a folder", ::testing::TempDir(), false},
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
  std::remove(book.c_str());
}

// The host would take a name with a NUL byte as the name before it, which may
// be another file, even the book: such a name opens nothing, creates nothing
// and has no identity.
TEST(HostFileTest, ANameWithANulByteNamesNoFile) {
  const std::string existing = tempPath("host_file_test_existing.txt");
  const std::string fresh = tempPath("host_file_test_fresh.csv");
  writeFile(existing, "old");
  std::remove(fresh.c_str());
  HostFile file;
  EXPECT_FALSE(file.openForReading(existing + "\0.csv"s));
  EXPECT_EQ(file.openForWriting(existing + "\0.csv"s), HostFile::WriteOpen::kFailed);
  EXPECT_EQ(file.openForWriting(fresh + "\0.csv"s), HostFile::WriteOpen::kFailed);
  EXPECT_EQ(
      compareIdentities(HostFile::identityOf(existing + "\0.csv"s), HostFile::identityOf(existing)),
      Sameness::kUnknown);
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_FALSE(std::ifstream(fresh).is_open()) << "nothing was created";
  std::remove(existing.c_str());
}

// Size and time of last write tell a regular file seen through two mounts;
// a pipe's or FIFO's say nothing, and a FIFO must never be taken for an
// empty book written in the same tick.
TEST(HostFileTest, OnlyARegularFileHasAStamp) {
  const std::string book = tempPath("host_file_test_stamped.txt");
  writeFile(book, "A\r\n");
  const FileIdentity file = HostFile::identityOf(book);
  EXPECT_TRUE(file.stamp.known);
  EXPECT_EQ(file.stamp.size, 3u);
  std::remove(book.c_str());
#ifndef _WIN32
  const std::string fifo = tempPath("host_file_test_fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FileIdentity pipe = HostFile::identityOf(fifo);
  EXPECT_TRUE(pipe.preferred.known) << "it is still told apart by its ID";
  EXPECT_FALSE(pipe.stamp.known);
  std::remove(fifo.c_str());
#endif
}

}  // namespace
}  // namespace kavro
