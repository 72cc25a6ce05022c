// SPDX-License-Identifier: MIT
#include "app/csv_creation.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(readFile(name), "X\r\n");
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
  EXPECT_EQ(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(createCsvNeverTheBook(output, tempPath("no-such-folder/out.csv"), input),
            CsvCreation::kCannotCreate);
  // The name before the NUL is the book's: still no such file, not the book.
  EXPECT_EQ(createCsvNeverTheBook(output, book + "\0x"s, input), CsvCreation::kCannotCreate);
  EXPECT_EQ(createCsvNeverTheBook(output, csv + "\0x"s, input), CsvCreation::kCannotCreate);
  EXPECT_EQ(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(readFile(csv), "old contents");

  ASSERT_EQ(createCsvNeverTheBook(output, csv, input), CsvCreation::kCreated);
  EXPECT_EQ(readFile(csv), "");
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
  const HostFile unknown_book;  // holds nothing: no identity
  HostFile output;
  EXPECT_EQ(createCsvNeverTheBook(output, csv, unknown_book), CsvCreation::kIsTheBook);
  EXPECT_FALSE(output.isOpen());
  EXPECT_EQ(readFile(csv), "old contents");
  std::remove(csv.c_str());

  ASSERT_EQ(createCsvNeverTheBook(output, csv, unknown_book), CsvCreation::kCreated);
  expectWritesThrough(output, csv);
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace kavro
