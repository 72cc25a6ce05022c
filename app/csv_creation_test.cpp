// SPDX-License-Identifier: MIT
#include "app/csv_creation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "textio/text_reader.h"

namespace kavro {
namespace {

using namespace std::string_literals;

std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + leaf; }

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CsvCreationTest, EmptiesOnlyAFileThatIsNotTheBook) {
  const std::string book = tempPath("csv_creation_test_book.txt");
  const std::string csv = tempPath("csv_creation_test_out.csv");
  writeFile(book, "A\r\nB\r\nC\r\n");
  writeFile(csv, "old contents");
  TextReader input;
  ASSERT_TRUE(input.open(book));

  const FileIdentity identity = input.file().identity();
  TextWriter writer;
  EXPECT_EQ(createCsvNeverTheBook(writer, book, identity), CsvCreation::kIsTheBook);
  EXPECT_EQ(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(createCsvNeverTheBook(writer, tempPath("no-such-folder/out.csv"), identity),
            CsvCreation::kCannotCreate);
  EXPECT_EQ(createCsvNeverTheBook(writer, csv + "\0x"s, identity), CsvCreation::kCannotCreate);

  ASSERT_EQ(createCsvNeverTheBook(writer, csv, identity), CsvCreation::kCreated);
  EXPECT_EQ(readFile(csv), "");
  writer.write("X\n");
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readFile(csv), "X\r\n");
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// When the book's identity cannot be learnt, no existing file is emptied: it
// might be the book under another name. A file that did not exist is new, and
// cannot be the book.
TEST(CsvCreationTest, EmptiesNothingWhenTheBookIsUnknown) {
  const std::string csv = tempPath("csv_creation_test_unknown.csv");
  writeFile(csv, "old contents");
  TextWriter writer;
  EXPECT_EQ(createCsvNeverTheBook(writer, csv, FileIdentity{}), CsvCreation::kIsTheBook);
  EXPECT_EQ(readFile(csv), "old contents");
  std::remove(csv.c_str());

  ASSERT_EQ(createCsvNeverTheBook(writer, csv, FileIdentity{}), CsvCreation::kCreated);
  writer.write("X\n");
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readFile(csv), "X\r\n");
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace kavro
