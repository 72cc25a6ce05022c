// SPDX-License-Identifier: MIT
#include "book/book_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/memory_stream.h"
#include "tests/failure_messages.h"

namespace kavro {
namespace {

FileIdentity fileNumber(std::uint64_t id) {
  FileIdentity identity;
  identity.preferred = {true, 1, 0, id};
  return identity;
}

// The book `kind`, file number 7, of `size_at_open`; standard input
// `standard_input`, standing at `standard_input_at`.
BookFacts factsOf(FileKind kind, std::optional<std::uint64_t> size_at_open,
                  const FileIdentity& standard_input = {},
                  std::optional<std::uint64_t> standard_input_at = std::nullopt) {
  BookFacts facts;
  facts.kind = kind;
  facts.identity = fileNumber(7);
  facts.size_at_open = size_at_open;
  facts.size_is_current = size_at_open.has_value();
  facts.standard_input = standard_input;
  facts.standard_input_at = standard_input_at;
  return facts;
}

struct Reading {
  std::string bytes;  // what readSome() gave until it ended
  bool failed = false;
  std::string at_start;  // what readAt(0) gives, where the book can be read at an offset
};

// Reads `file` through a BookSource to its end, a few bytes at a time.
Reading readBook(MemorySource& file, const BookFacts& facts) {
  BookSource book(file, facts);
  Reading reading;
  char bytes[4];
  if (book.canReadAt()) {
    const ReadResult got = book.readAt(0, bytes, sizeof bytes);
    reading.at_start.assign(bytes, got.count);
  }
  for (;;) {
    const ReadResult got = book.readSome(bytes, sizeof bytes);
    reading.bytes.append(bytes, got.count);
    if (got.failed || got.count == 0) {
      reading.failed = got.failed;
      return reading;
    }
  }
}

// Where the book starts: after the names, when it is standard input's own
// file and standard input can be positioned; from its first byte otherwise;
// nowhere when whether it is standard input's file cannot be told.
TEST(BookSourceTest, StartsWhereStandardInputStandsInItsOwnFile) {
  const std::string file = "names\r\nA\r\nB\r\nC\r\n";
  constexpr std::uint64_t kAfterNames = 7;
  struct Case {
    const char* name;
    FileKind kind;
    bool rereadable;
    FileIdentity standard_input;
    std::optional<std::uint64_t> standard_input_at;
    std::string bytes;
    bool failed;
  };
  const Case cases[] = {
      {"standard input's own file", FileKind::kRegular, true, fileNumber(7), kAfterNames,
       file.substr(kAfterNames), false},
      {"standard input's own block device", FileKind::kOther, true, fileNumber(7), kAfterNames,
       file.substr(kAfterNames), false},
      {"another file", FileKind::kRegular, true, fileNumber(8), kAfterNames, file, false},
      {"standard input a pipe or a terminal", FileKind::kRegular, true, fileNumber(7), std::nullopt,
       file, false},
      {"standard input's own device that cannot be positioned", FileKind::kCharacterDevice, false,
       fileNumber(7), 0, file, false},
      {"standard input's own pipe", FileKind::kPipe, false, fileNumber(7), std::nullopt, file,
       false},
      {"standard input whose identity is unknown", FileKind::kRegular, true, FileIdentity{},
       kAfterNames, "", true},
      {"standard input of unknown identity, a pipe", FileKind::kRegular, true, FileIdentity{},
       std::nullopt, file, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(file, 3);
    source.setRereadable(c.rereadable);
    const std::optional<std::uint64_t> size =
        c.kind == FileKind::kRegular ? std::optional<std::uint64_t>(file.size()) : std::nullopt;
    const BookFacts facts = factsOf(c.kind, size, c.standard_input, c.standard_input_at);
    const Reading got = readBook(source, facts);
    EXPECT_SAME_BYTES(got.bytes, c.bytes);
    EXPECT_EQ(got.failed, c.failed);
    if (c.rereadable && !c.failed) {
      EXPECT_SAME_BYTES(got.at_start, c.bytes.substr(0, 3)) << "offsets count from the start";
    }
  }
}

// The host's identity alone does not make the book standard input's own
// file (a volume may give two files one identity): the bytes just before
// where standard input stands must be the names read there. Else the book is
// read from its own start; when they cannot be read, not at all.
TEST(BookSourceTest, IsStandardInputsOwnFileOnlyWhereItHoldsTheNamesRead) {
  const std::string file = "names\r\nA\r\nB\r\nC\r\n";
  constexpr std::uint64_t kAfterNames = 7;
  const std::size_t kNever = file.size() + 1;  // reads at an offset never fail
  struct Case {
    const char* name;
    std::string names_read;
    std::size_t read_at_fails_from;
    std::string bytes;
    bool failed;
  };
  const Case cases[] = {
      {"the names read", "names\r\n", kNever, file.substr(kAfterNames), false},
      {"more read than stands there: the bytes that can", "more names\r\n", kNever,
       file.substr(kAfterNames), false},
      {"another file named alike", "other\r\n", kNever, file, false},
      {"another file, alike but for one byte", "namez\r\n", kNever, file, false},
      {"the bytes before cannot be read", "names\r\n", 2, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(file, 3);
    source.setRereadable(true);
    source.failReadsAtFrom(c.read_at_fails_from);
    BookFacts facts = factsOf(FileKind::kRegular, file.size(), fileNumber(7), kAfterNames);
    facts.standard_input_read = c.names_read;
    const Reading got = readBook(source, facts);
    EXPECT_SAME_BYTES(got.bytes, c.bytes);
    EXPECT_EQ(got.failed, c.failed);
  }
}

// A regular book that reads empty is empty only where its size was asked
// afresh: a network file system's cache may say 0 for a file written since.
TEST(BookSourceTest, AnEmptyReadIsTheEndOnlyWhereTheSizeIsCurrent) {
  for (const bool current : {true, false}) {
    SCOPED_TRACE(current ? "size current" : "size maybe a cache's");
    for (const FileKind kind : {FileKind::kRegular, FileKind::kPipe}) {
      MemorySource source("");
      source.setRereadable(kind == FileKind::kRegular);
      BookFacts facts = factsOf(
          kind, kind == FileKind::kRegular ? std::optional<std::uint64_t>(0) : std::nullopt);
      facts.size_is_current = current;
      const Reading got = readBook(source, facts);
      EXPECT_EQ(got.failed, kind == FileKind::kRegular && !current);
    }
    // Bytes read are evidence enough of a book that is not empty.
    MemorySource source("A\r\nB\r\nC\r\n");
    BookFacts facts = factsOf(FileKind::kRegular, 0);
    facts.size_is_current = current;
    const Reading got = readBook(source, facts);
    EXPECT_SAME_BYTES(got.bytes, "A\r\nB\r\nC\r\n");
    EXPECT_FALSE(got.failed);
  }
}

// What the host cannot say makes a book that cannot be read, not one read
// unchecked: a regular file without its size, a file of no known kind.
TEST(BookSourceTest, ABookTheHostCannotDescribeCannotBeRead) {
  const std::string file = "A\r\nB\r\nC\r\n";
  const BookFacts cases[] = {
      factsOf(FileKind::kRegular, std::nullopt),
      factsOf(FileKind::kNone, file.size()),
  };
  for (const BookFacts& facts : cases) {
    MemorySource source(file);
    source.setRereadable(true);
    const Reading got = readBook(source, facts);
    EXPECT_EQ(got.bytes, "");
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.at_start, "") << "nor read at an offset";
  }
}

// A book that ends short of its size when opened, or of what a read at an
// offset saw of it, has lost its end; one that grew is read to its new end.
TEST(BookSourceTest, ABookThatLosesItsEndFailsToBeRead) {
  const std::string file = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n";
  struct Case {
    const char* name;
    std::uint64_t size_at_open;
    std::size_t ends_at;       // where readSome() finds the end (readAt() sees the whole)
    std::uint64_t seen_ahead;  // how far readAt() read before that
    std::uint64_t start = 0;   // where standard input stands in its own file
    bool failed;
  };
  const Case cases[] = {
      {"read whole", file.size(), file.size(), 0, 0, false},
      {"grew since it was opened", 6, file.size(), 0, 0, false},
      {"cut short of its size at open", file.size(), 9, 0, 0, true},
      {"short of its size at open by its last byte", file.size(), file.size() - 1, 0, 0, true},
      {"cut back to its size at open after it grew and was seen ahead", 9, 9, file.size(), 0, true},
      {"cut back after it grew, to past what was seen", 9, 12, 11, 0, false},
      {"standard input's own file, read whole from after the names", file.size(), file.size(), 0, 3,
       false},
      {"standard input's own file, cut short of its size at open", file.size() + 4, file.size(), 0,
       3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(file, 5);
    source.setRereadable(true);
    source.endEarlyAt(c.ends_at);
    BookSource book(source, factsOf(FileKind::kRegular, c.size_at_open,
                                    fileNumber(c.start > 0 ? 7 : 8), c.start));
    char bytes[64];
    for (std::uint64_t seen = 0; seen < c.seen_ahead;) {
      const ReadResult got = book.readAt(seen, bytes, c.seen_ahead - seen);
      ASSERT_FALSE(got.failed);
      seen += got.count;
    }
    std::string read;
    ReadResult got;
    do {
      got = book.readSome(bytes, sizeof bytes);
      read.append(bytes, got.count);
    } while (got.count > 0);
    EXPECT_EQ(got.failed, c.failed);
    if (!c.failed) {
      EXPECT_SAME_BYTES(read, file.substr(c.start, c.ends_at - c.start));
      EXPECT_FALSE(book.readAt(read.size(), bytes, sizeof bytes).failed) << "the end, again";
    }
  }
}

}  // namespace
}  // namespace kavro
