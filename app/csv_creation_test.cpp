// SPDX-License-Identifier: MIT
#include "app/csv_creation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/file_testing.h"
#include "host/memory_stream.h"
#include "tests/failure_messages.h"
#include "textio/text_writer.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// createCsvNeverTheBook() for the open `book`, named `book_name`, whose
// first bytes read were `start`.
CsvCreation create(HostFile& csv, const std::string& name, const HostFile& book,
                   std::string_view start, std::string_view book_name = "") {
  return createCsvNeverTheBook(csv, name, BookSeen{book, book_name, start});
}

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

  const std::string start = readFile(book);
  HostFile output;
  EXPECT_EQ(create(output, book, input, start), CsvCreation::kIsTheBook);
  EXPECT_FALSE(output.isOpen());
  EXPECT_SAME_BYTES(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(create(output, tempPath("no-such-folder/out.csv"), input, start),
            CsvCreation::kCannotCreate);
  // The name before the NUL is the book's: still no such file, not the book.
  EXPECT_EQ(create(output, book + "\0x"s, input, start), CsvCreation::kCannotCreate);
  EXPECT_EQ(create(output, csv + "\0x"s, input, start), CsvCreation::kCannotCreate);
  EXPECT_SAME_BYTES(readFile(book), "A\r\nB\r\nC\r\n");
  EXPECT_SAME_BYTES(readFile(csv), "old contents");

  ASSERT_EQ(create(output, csv, input, start), CsvCreation::kCreated);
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
  EXPECT_EQ(create(output, csv, unknown_book, "A"), CsvCreation::kIsTheBook);
  EXPECT_FALSE(output.isOpen());
  EXPECT_SAME_BYTES(readFile(csv), "old contents");
  std::remove(csv.c_str());

  ASSERT_EQ(create(output, csv, unknown_book, "A"), CsvCreation::kCreated);
  expectWritesThrough(output, csv);
  std::remove(csv.c_str());
}

// An existing file is emptied only once its bytes differ from the book's
// first bytes as the conversion read them (`start`: the whole book, or its
// first block): any alias of the book, or a copy of what a pipe brought,
// shows those bytes, whatever its file system says of its inode or time.
// Here the two are distinct files, as two names on sshfs are.
TEST(CsvCreationTest, KeepsAFileThatHoldsTheBooksText) {
  const std::string piece(16 * 1024, 'p');  // as long as a compared piece
  const std::string book_text = "A\r\nB\r\nC\r\n";
  struct Case {
    const char* what;
    std::string start;  // of the book
    std::string csv;
    CsvCreation expected;
  };
  const Case cases[] = {
      {"a copy of the book", book_text, book_text, CsvCreation::kIsTheBook},
      {"the book's text and more", "A\r\nB\r\n", book_text, CsvCreation::kIsTheBook},
      {"the start of the book", book_text, "A\r", CsvCreation::kIsTheBook},
      {"a long copy", piece + piece + "x", piece + piece + "x", CsvCreation::kIsTheBook},
      {"a long file that differs at its end", piece + piece + "x", piece + piece + "y",
       CsvCreation::kCreated},
      {"a file that differs a byte past a piece", piece + "ab", piece + "ac",
       CsvCreation::kCreated},
      {"a file that differs in the last byte of a piece", piece + "a", piece.substr(1) + "qa",
       CsvCreation::kCreated},
      {"a copy of the book's first block, then other bytes", piece, piece + "other",
       CsvCreation::kIsTheBook},
      {"the CSV made from the book", book_text, "A,B,C\r\n", CsvCreation::kCreated},
      {"an empty file", book_text, "", CsvCreation::kCreated},
      {"anything, for an empty book", "", book_text, CsvCreation::kCreated},
      {"an empty file, for an empty book", "", "", CsvCreation::kCreated},
  };
  const std::string book = tempPath("csv_creation_test_text_book.txt");
  const std::string csv = tempPath("csv_creation_test_text.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(book, c.start + "the rest of the book");
    writeFile(csv, c.csv);
    HostFile input;
    ASSERT_TRUE(input.openForReading(book));
    HostFile output;
    EXPECT_EQ(create(output, csv, input, c.start), c.expected);
    EXPECT_EQ(output.isOpen(), c.expected == CsvCreation::kCreated);
    EXPECT_SAME_BYTES(readFile(csv), c.expected == CsvCreation::kCreated ? "" : c.csv);
    EXPECT_SAME_BYTES(readFile(book), c.start + "the rest of the book");
  }
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// Standard input's own file or pipe holds the names before the book: a file
// that holds the book's first bytes where the names end is that file under
// another name, and is kept.
TEST(CsvCreationTest, KeepsAFileThatHoldsTheBookAfterTheNames) {
  const std::string names = "/dev/stdin\r\nin.txt\r\n";
  const std::string start = "A\r\nB\r\nC\r\n";
  struct Case {
    const char* what;
    std::string csv;
    std::uint64_t origin;
    CsvCreation expected;
  };
  const Case cases[] = {
      {"the names, then the book", names + start, names.size(), CsvCreation::kIsTheBook},
      {"the names, then the book's start", names + "A\r", names.size(), CsvCreation::kIsTheBook},
      {"the book at its start still", start, names.size(), CsvCreation::kIsTheBook},
      {"other bytes where the names end", names + "A,B,C\r\n", names.size(), CsvCreation::kCreated},
      {"a file that ends before the names do", "/dev", names.size(), CsvCreation::kCreated},
      {"the names and the book, the book read from no names", names + start, 0,
       CsvCreation::kCreated},
  };
  const std::string book = tempPath("csv_creation_test_origin_book.txt");
  const std::string csv = tempPath("csv_creation_test_origin.csv");
  writeFile(book, names + start);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(csv, c.csv);
    HostFile input;
    ASSERT_TRUE(input.openForReading(book));
    HostFile output;
    EXPECT_EQ(createCsvNeverTheBook(output, csv, BookSeen{input, "", start, c.origin}), c.expected);
    EXPECT_SAME_BYTES(readFile(csv), c.expected == CsvCreation::kCreated ? "" : c.csv);
  }
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// Past the first block the book is read again, where it can be, until the
// two differ or either ends.
TEST(CsvCreationTest, ComparesOnPastTheFirstBlockWhereTheBookCanBeRead) {
  const std::string book_text = std::string(40000, 'x') + "\r\nB\r\nC\r\n";
  const std::string start = book_text.substr(0, 20000);  // a block of the book
  struct Case {
    const char* what;
    std::string csv;
    CsvCreation expected;
  };
  const Case cases[] = {
      {"the CSV made from the book", std::string(40000, 'x') + ",B,C\r\n", CsvCreation::kCreated},
      {"a copy of the book", book_text, CsvCreation::kIsTheBook},
      {"the book's start, past the block", book_text.substr(0, 30000), CsvCreation::kIsTheBook},
      {"the book and more", book_text + "more", CsvCreation::kIsTheBook},
  };
  const std::string book = tempPath("csv_creation_test_on_book.txt");
  const std::string csv = tempPath("csv_creation_test_on.csv");
  writeFile(book, book_text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(csv, c.csv);
    HostFile input;
    ASSERT_TRUE(input.openForReading(book));
    MemorySource rest(book_text, 7000);
    rest.setRereadable(true);
    HostFile output;
    const BookSeen seen{input, "", start, 0, &rest, input.identity().stamp};
    EXPECT_EQ(createCsvNeverTheBook(output, csv, seen), c.expected);
    EXPECT_SAME_BYTES(readFile(csv), c.expected == CsvCreation::kCreated ? "" : c.csv);
  }
  // A difference found in a book written to since it was opened may be that
  // write's: it cannot tell.
  {
    const std::string old_csv = std::string(40000, 'x') + ",B,C\r\n";
    writeFile(csv, old_csv);
    HostFile input;
    ASSERT_TRUE(input.openForReading(book));
    FileIdentity::Stamp when_opened = input.identity().stamp;
    when_opened.modified -= 1;
    MemorySource rest(book_text);
    rest.setRereadable(true);
    HostFile output;
    const BookSeen seen{input, "", start, 0, &rest, when_opened};
    EXPECT_EQ(createCsvNeverTheBook(output, csv, seen), CsvCreation::kCannotTell);
    EXPECT_SAME_BYTES(readFile(csv), old_csv);
  }
  // A book whose reads fail past the block cannot tell.
  writeFile(csv, book_text);
  HostFile input;
  ASSERT_TRUE(input.openForReading(book));
  MemorySource failing(book_text);
  failing.setRereadable(true);
  failing.failReadsAtFrom(25000);
  HostFile output;
  const BookSeen seen{input, "", start, 0, &failing, input.identity().stamp};
  EXPECT_EQ(createCsvNeverTheBook(output, csv, seen), CsvCreation::kCannotTell);
  EXPECT_SAME_BYTES(readFile(csv), book_text);
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

// The book saved anew by rename while the tool waited for the CSV's name:
// that name still denotes the book, whatever the file opened holds.
TEST(CsvCreationTest, TheBooksNameIsTheBookEvenWhenReplaced) {
  const std::string book = tempPath("csv_creation_test_renamed.txt");
  const std::string saved = tempPath("csv_creation_test_renamed.tmp");
  writeFile(book, "A\r\nB\r\nC\r\n");
  HostFile input;
  ASSERT_TRUE(input.openForReading(book));
  writeFile(saved, "D\r\nE\r\nF\r\n");
  ASSERT_EQ(std::rename(saved.c_str(), book.c_str()), 0);
  HostFile output;
  EXPECT_EQ(create(output, book, input, "A\r\nB\r\nC\r\n", book), CsvCreation::kIsTheBook);
  EXPECT_SAME_BYTES(readFile(book), "D\r\nE\r\nF\r\n");
  std::remove(book.c_str());
}

// A regular CSV that the host says is smaller than what was written to it
// has lost bytes; a pipe or device keeps nothing to say.
TEST(CsvCreationTest, ACsvHoldsWhatWasWritten) {
  const std::string csv = tempPath("csv_creation_test_written.csv");
  writeFile(csv, "A,B,C\r\n");
  HostFile file;
  ASSERT_EQ(file.openForWriting(csv), HostFile::WriteOpen::kOpenedExisting);
  EXPECT_TRUE(csvHoldsWhatWasWritten(file, 7));
  EXPECT_TRUE(csvHoldsWhatWasWritten(file, 0));
  EXPECT_FALSE(csvHoldsWhatWasWritten(file, 8));
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(csvHoldsWhatWasWritten(file, 0)) << "nothing open: nothing known";
  HostFile output;
  output.useStandardOutput();
  if (output.kind() != FileKind::kRegular) {
    EXPECT_TRUE(csvHoldsWhatWasWritten(output, 100));
  }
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
  EXPECT_EQ(create(output, csv, input, "A\r\nB\r\nC\r\n"), CsvCreation::kCannotCreate);
  EXPECT_FALSE(output.isOpen());
  ASSERT_EQ(chmod(csv.c_str(), 0600), 0);
  EXPECT_SAME_BYTES(readFile(csv), "old contents");
  std::remove(book.c_str());
  std::remove(csv.c_str());
}

}  // namespace
}  // namespace kavro
