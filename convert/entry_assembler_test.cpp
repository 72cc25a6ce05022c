#include "convert/entry_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/memory_stream.h"

namespace kavro {
namespace {

using namespace std::string_literals;

struct Conversion {
  ConvertResult result;
  std::string csv;
};

Conversion convert(const std::string& book, std::size_t chunk,
                   std::size_t fail_after = MemorySource::kNoFailure,
                   std::size_t sink_capacity = MemorySink::kUnlimited) {
  MemorySource source(book, chunk, fail_after);
  MemorySink sink(sink_capacity);
  TextReader reader(source);
  TextWriter writer(sink);
  EntryAssembler assembler;
  ConvertResult result = assembler.convertEntries(reader, writer);
  (void)writer.flush();
  return {result, sink.bytes()};
}

TEST(EntryAssemblerTest, JoinsEveryThreeLinesIntoARecord) {
  const std::string a700(700, 'a');
  const std::string b9000(9000, 'b');  // longer than the record buffer starts
  const std::string c70000(70000, 'c');
  const std::string wide(TextWriter::kBufferSize + 5, 'w');  // longer than the writer's buffer
  struct Case {
    const char* name;
    std::string book;
    std::string csv;
  };
  const std::vector<Case> cases = {
      {"empty book", "", ""},
      {"one line", "A\r\n", ""},
      {"two lines", "A\r\nB\r\n", ""},
      {"one entry", "A\r\nB\r\nC\r\n", "A,B,C\r\n"},
      {"lf line ends", "A\nB\nC\n", "A,B,C\r\n"},
      {"seventh line dropped", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", "1,2,3\r\n4,5,6\r\n"},
      {"empty first line", "\r\nB\r\nC\r\n", " ,B,C\r\n"},
      {"empty second line", "A\r\n\r\nC\r\n", "A, ,C\r\n"},
      {"empty third line", "A\r\nB\r\n\r\n", "A,B,\r\n"},
      {"all empty", "\r\n\r\n\r\n", " , ,\r\n"},
      {"empty first line later", "A\nB\nC\n\nE\nF\n", "A,B,C\r\n ,E,F\r\n"},
      {"third line without end", "A\r\nB\r\nC", "A,B,C"},
      {"second line without end", "A\r\nB", ""},
      {"ctrl-z ends the book", "A\r\nB\r\nC\r\nD\x1a\r\nE\r\nF\r\n"s, "A,B,C\r\n"},
      {"ctrl-z inside the third line", "A\nB\nC1\x1a" "C2\n"s, "A,B,C1"},
      {"commas and quotes copied", "a,\"b\"\nc d \n,\n", "a,\"b\",c d ,,\r\n"},
      {"stray cr dropped", "A\rA\r\nB\r\r\nC\r", "AA,B,C"},
      {"shift-jis unchanged", "\x83t\x83@\x83" "C\x83\x8b\r\n\x96\xbc\r\n\x82\xa0\r\n"s,
       "\x83t\x83@\x83" "C\x83\x8b,\x96\xbc,\x82\xa0\r\n"s},
      {"nul bytes are data", "\0\n\0B\0\nC\0\n"s, "\0,\0B\0,C\0\r\n"s},
      {"line of nul alone", "\0\n\n\0\n"s, "\0, ,\0\r\n"s},
      {"long first line stays whole", a700 + "\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
       a700 + ",B,C\r\nD,E,F\r\n"},
      {"long lines in every column", b9000 + "\n" + a700 + "\n" + c70000 + "\n1\n2\n3\n",
       b9000 + "," + a700 + "," + c70000 + "\r\n1,2,3\r\n"},
      {"first two lines longer than the output buffer",
       wide + "\n" + b9000 + wide + "\nC\nD\n\nF\n",
       wide + "," + b9000 + wide + ",C\r\nD, ,F\r\n"},
      {"long last line without end", "A\nB\n" + c70000, "A,B," + c70000},
      {"long lines of an unfinished entry", "A\nB\nC\n" + b9000 + "\n" + c70000,
       "A,B,C\r\n"},
      {"line of 499 bytes", std::string(499, 'x') + "\nB\nC\n",
       std::string(499, 'x') + ",B,C\r\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, TextReader::kBlockSize}) {
      Conversion got = convert(c.book, chunk);
      EXPECT_EQ(got.result, ConvertResult::kDone) << c.name;
      EXPECT_EQ(got.csv, c.csv) << c.name << ", reads of " << chunk;
    }
  }
}

TEST(EntryAssemblerTest, ReportsReadErrors) {
  const std::string book = "A\nB\nC\nD\nE\nF\n";
  for (std::size_t fail_after : {std::size_t{0}, std::size_t{2}, std::size_t{9}}) {
    Conversion got = convert(book, 1, fail_after);
    EXPECT_EQ(got.result, ConvertResult::kReadError) << "failing after " << fail_after;
  }
}

TEST(EntryAssemblerTest, StopsAtTheFirstWriteError) {
  std::string book;
  for (int i = 0; i < 100000; ++i) book += "first\r\nsecond\r\nthird\r\n";
  Conversion got = convert(book, TextReader::kBlockSize, MemorySource::kNoFailure, 1000);
  EXPECT_EQ(got.result, ConvertResult::kWriteError);
  EXPECT_LE(got.csv.size(), 1000u);
}

}  // namespace
}  // namespace kavro
