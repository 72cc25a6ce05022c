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
