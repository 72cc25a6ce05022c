// SPDX-License-Identifier: MIT
#include "app/csv_creation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/file_testing.h"
#include "tests/failure_messages.h"
#include "textio/text_writer.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// The created file takes what a writer over it writes, once it is closed.
void expectWritesThrough(HostFile& output, const std::string& name) {
  {
    TextWriter writer(output);
    writer.write("X\n");
    EXPECT_TRUE(writer.flush());
  }
  EXPECT_TRUE(output.close());
  EXPECT_SAME_BYTES(readFile(name), "X\r\n");
}

TEST(CsvCreationTest, EmptiesOnlyAFileThatIsNotTheBook) {
  const std::string book = tempPath("csv_creation_test_book.txt");
  const std::string csv = tempPath("csv_creation_test_out.csv");
  writeFile(book, "A\r\nB\r\nC\r\n");
  writeFile(csv, "old contents");
  HostFile input;
  ASSERT_TRUE(input.openForReading(book));

  HostFile output;
  EXPECT_EQ(createCsvNeverTheBook(output, book, input), CsvCreation::kIsTheBook);
  EXPECT_FALSE(output.isOpen());
  EXPECT_SAME_BYTES(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(createCsvNeverTheBook(output, tempPath("no-such-folder/out.csv"), input),
            CsvCreation::kCannotCreate);
  // The name before the NUL is the book's: still no such file, not the book.
  EXPECT_EQ(createCsvNeverTheBook(output, book + "\0x"s, input), CsvCreation::kCannotCreate);
  EXPECT_EQ(createCsvNeverTheBook(output, csv + "\0x"s, input), CsvCreation::kCannotCreate);
  EXPECT_SAME_BYTES(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_SAME_BYTES(readFile(csv), "old contents");

  ASSERT_EQ(createCsvNeverTheBook(output, csv, input), CsvCreation::kCreated);
  EXPECT_SAME_BYTES(readFile(csv), "");
  expectWritesThrough(output, csv);
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// When the book's identity cannot be learnt, no existing file is emptied: it
// might be the book under another name. A file that did not exist is new, and
// cannot be the book.
TEST(CsvCreationTest, EmptiesNothingWhenTheBookIsUnknown) {
  const std::string csv = tempPath("csv_creation_test_unknown.csv");
  writeFile(csv, "old contents");
  HostFile unknown_book;  // holds nothing: no identity
  HostFile output;
  EXPECT_EQ(createCsvNeverTheBook(output, csv, unknown_book), CsvCreation::kIsTheBook);
  EXPECT_FALSE(output.isOpen());
  EXPECT_SAME_BYTES(readFile(csv), "old contents");
  std::remove(csv.c_str());

  ASSERT_EQ(createCsvNeverTheBook(output, csv, unknown_book), CsvCreation::kCreated);
  expectWritesThrough(output, csv);
  std::remove(csv.c_str());
}

// An existing file is emptied only once its bytes differ from the book's:
// any alias of the book shows the book's bytes, whatever its file system
// says of its inode or time. Here the two are distinct files, as two names
// on sshfs are.
TEST(CsvCreationTest, KeepsAFileThatHoldsTheBooksText) {
  const std::string piece(20000, 'p');  // longer than the compared pieces
  struct Case {
    const char* what;
    std::string book;
    std::string csv;
    CsvCreation expected;
  };
  const Case cases[] = {
      {"a copy of the book", "A\r\nB\r\nC\r\n", "A\r\nB\r\nC\r\n", CsvCreation::kIsTheBook},
      {"the book's text and more", "A\r\nB\r\n", "A\r\nB\r\nC\r\n", CsvCreation::kIsTheBook},
      {"the start of the book", "A\r\nB\r\nC\r\n", "A\r", CsvCreation::kIsTheBook},
      {"a long copy", piece + piece + "x", piece + piece + "x", CsvCreation::kIsTheBook},
      {"a long file that differs at its end", piece + piece + "x", piece + piece + "y",
       CsvCreation::kCreated},
      {"the CSV made from the book", "A\r\nB\r\nC\r\n", "A,B,C\r\n", CsvCreation::kCreated},
      {"an empty file", "A\r\nB\r\nC\r\n", "", CsvCreation::kCreated},
      {"anything, for an empty book", "", "A\r\nB\r\nC\r\n", CsvCreation::kCreated},
  };
  const std::string book = tempPath("csv_creation_test_text_book.txt");
  const std::string csv = tempPath("csv_creation_test_text.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(book, c.book);
    writeFile(csv, c.csv);
    HostFile input;
    ASSERT_TRUE(input.openForReading(book));
    HostFile output;
    EXPECT_EQ(createCsvNeverTheBook(output, csv, input), c.expected);
    EXPECT_EQ(output.isOpen(), c.expected == CsvCreation::kCreated);
    EXPECT_SAME_BYTES(readFile(csv), c.expected == CsvCreation::kCreated ? "" : c.csv);
    EXPECT_SAME_BYTES(readFile(book), c.book);
  }
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// A file that may be written but not read cannot be shown not to be the book:
// it is left as it is.
TEST(CsvCreationTest, KeepsAFileWhoseBytesCannotBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string book = tempPath("csv_creation_test_unread_book.txt");
  const std::string csv = tempPath("csv_creation_test_unread.csv");
  writeFile(book, "A\r\nB\r\nC\r\n");
  writeFile(csv, "old contents");
  ASSERT_EQ(chmod(csv.c_str(), 0200), 0);
  HostFile input;
  ASSERT_TRUE(input.openForReading(book));
  HostFile output;
  EXPECT_EQ(createCsvNeverTheBook(output, csv, input), CsvCreation::kCannotCreate);
  EXPECT_FALSE(output.isOpen());
  ASSERT_EQ(chmod(csv.c_str(), 0600), 0);
  EXPECT_SAME_BYTES(readFile(csv), "old contents");
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace kavro
