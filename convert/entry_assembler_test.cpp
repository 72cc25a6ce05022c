// SPDX-License-Identifier: MIT
#include "convert/entry_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book_source.h"
#include "convert/record_shape_testing.h"
#include "host/memory_stream.h"
#include "scan/scan_path_testing.h"
#include "tests/failure_messages.h"
#include "tests/repeated.h"
#include "tests/rules_model.h"

namespace kavro {
namespace {

using namespace std::string_literals;

// Where the book comes from and where the CSV goes, and how: the book and
// the CSV each a pipe or a regular file, the read size and scanning path,
// the block size (the CSV buffer follows it, as in the tool), and failures.
struct Setting {
  Way way = {pickScanPath(), TextReader::kBlockSize};
  std::vector<std::size_t> read_sizes = {};  // in turn, instead of the way's one size
  std::size_t block_size = TextReader::kBlockSize;
  bool book_rereadable = false;
  bool csv_cut_backable = false;
  std::size_t fail_after = MemorySource::kNoFailure;          // of readSome()
  std::size_t read_at_fails_from = MemorySource::kNoFailure;  // of readAt()
  std::size_t book_ends_early_at = MemorySource::kNoFailure;  // after a look-ahead saw it whole
  bool grew_after_open = false;  // the book was as long as its early end when opened
  std::size_t sink_capacity = MemorySink::kUnlimited;
};

struct Conversion {
  ConvertResult result;
  std::string csv;
  std::size_t capacity_before = 0;  // of the CSV buffer
  std::size_t capacity_after = 0;
};

template <const RecordShape& Shape = kRecordShape>
Conversion convert(const std::string& book, const Setting& setting) {
  MemorySource source(book,
                      setting.read_sizes.empty() ? std::vector<std::size_t>{setting.way.read_size}
                                                 : setting.read_sizes,
                      setting.fail_after);
  source.setRereadable(setting.book_rereadable);
  source.endEarlyAt(setting.book_ends_early_at);
  source.failReadsAtFrom(setting.read_at_fails_from);
  // The book as the tool reads it: a file is checked against its size when
  // opened, and against what a look-ahead saw of it.
  BookFacts facts;
  facts.kind = setting.book_rereadable ? FileKind::kRegular : FileKind::kPipe;
  if (setting.book_rereadable) {
    facts.size_at_open = setting.grew_after_open ? setting.book_ends_early_at : book.size();
    facts.size_is_current = true;
  }
  BookSource book_source(source, facts);
  MemorySink sink(setting.sink_capacity);
  sink.setCutBackable(setting.csv_cut_backable);
  TextReader reader(book_source, setting.block_size);
  TextWriter writer(sink, EntryAssemblerFor<Shape>::csvBufferSizeFor(setting.block_size));
  const std::size_t capacity_before = writer.capacity();
  EntryAssemblerFor<Shape> assembler(setting.way.path);
  ConvertResult result = assembler.convertEntries(reader, writer);
  (void)writer.flush();
  return {result, sink.bytes(), capacity_before, writer.capacity()};
}

// check(shape, name) inside each record shape's trace, `convert` a
// conversion on that shape: check(Shape, name, convert<Shape>) in effect.
template <typename Check>
void forEachShape(Check check) {
  testing::forEachShape([&]<const RecordShape & Shape>(const char* name) {
    SCOPED_TRACE(name);
    check(Shape, [](const std::string& book, const Setting& setting) {
      return convert<Shape>(book, setting);
    });
  });
}

TEST(EntryAssemblerTest, JoinsEveryThreeLinesIntoARecord) {
  const std::string a700(700, 'a');
  const std::string b9000(9000, 'b');  // longer than the record buffer starts
  const std::string c70000(70000, 'c');
  const std::string wide(EntryAssembler::kCsvBufferSize + 5, 'w');  // longer than the CSV buffer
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
      {"ctrl-z inside the third line",
       "A\nB\nC1\x1a"
       "C2\n"s,
       "A,B,C1"},
      {"commas and quotes copied", "a,\"b\"\nc d \n,\n", "a,\"b\",c d ,,\r\n"},
      {"stray cr dropped", "A\rA\r\nB\r\r\nC\r", "AA,B,C"},
      {"shift-jis unchanged",
       "\x83t\x83@\x83"
       "C\x83\x8b\r\n\x96\xbc\r\n\x82\xa0\r\n"s,
       "\x83t\x83@\x83"
       "C\x83\x8b,\x96\xbc,\x82\xa0\r\n"s},
      {"nul bytes are data", "\0\n\0B\0\nC\0\n"s, "\0,\0B\0,C\0\r\n"s},
      {"line of nul alone", "\0\n\n\0\n"s, "\0, ,\0\r\n"s},
      {"long first line stays whole", a700 + "\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
       a700 + ",B,C\r\nD,E,F\r\n"},
      {"long lines in every column", b9000 + "\n" + a700 + "\n" + c70000 + "\n1\n2\n3\n",
       b9000 + "," + a700 + "," + c70000 + "\r\n1,2,3\r\n"},
      {"first two lines longer than the output buffer",
       wide + "\n" + b9000 + wide + "\nC\nD\n\nF\n", wide + "," + b9000 + wide + ",C\r\nD, ,F\r\n"},
      {"long last line without end", "A\nB\n" + c70000, "A,B," + c70000},
      {"long lines of an unfinished entry", "A\nB\nC\n" + b9000 + "\n" + c70000, "A,B,C\r\n"},
      {"ctrl-z before an lf among cr lf lines",
       testing::repeated("ab\r\n", 20) + "c\x1a\nd\r\n" + testing::repeated("ef\r\n", 20),
       testing::repeated("ab,ab,ab\r\n", 6) + "ab,ab,c"},
      {"line of 499 bytes", std::string(499, 'x') + "\nB\nC\n", std::string(499, 'x') + ",B,C\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_SAME_BYTES(model::csv(c.book), c.csv) << c.name << ", the model";
    forEachShape([&](const RecordShape& shape, auto convertTo) {
      const std::string csv = model::csv(c.book, shape);
      forEachWay({1, 7, TextReader::kBlockSize}, [&](const Way& way) {
        Conversion got = convertTo(c.book, {.way = way});
        EXPECT_EQ(got.result, ConvertResult::kDone) << c.name;
        EXPECT_SAME_BYTES(got.csv, csv) << c.name;
      });
    });
  }
}

// Records of every line length around the scanning chunks, so that line ends
// fall on every place of a chunk and straddle chunks, with empty columns and
// stray CRs between them: line ends mostly CR LF with some LFs alone, all
// LFs alone, or each line's either way.
TEST(EntryAssemblerTest, LineEndsAtEveryPlaceOfAChunk) {
  const struct {
    const char* name;
    bool (*lone)(unsigned entry, unsigned line);  // whether the line ends in an LF alone
  } kLineEnds[] = {
      {"mostly CR LF", [](unsigned entry, unsigned) { return entry % 97 == 0; }},
      {"LFs alone", [](unsigned, unsigned) { return true; }},
      {"mixed", [](unsigned entry, unsigned line) { return (entry * 3 + line) % 5 < 2; }},
  };
  for (const auto& line_ends : kLineEnds) {
    SCOPED_TRACE(line_ends.name);
    std::string book;
    for (unsigned i = 0; i < 3000; ++i) {
      const bool stray_cr = i % 89 == 0;
      for (unsigned j = 0; j < 3; ++j) {
        book += std::string((i * 7 + j * 13) % 71, static_cast<char>('a' + (i + j) % 26));
        if (stray_cr && j == 1) book += '\r';
        book += line_ends.lone(i, j) ? "\n" : "\r\n";
      }
    }
    forEachShape([&](const RecordShape& shape, auto convertTo) {
      const std::string csv = model::csv(book, shape);
      forEachWay({61, 4096, TextReader::kBlockSize}, [&](const Way& way) {
        // Blocks that end in every kind of chunk, and the tool's own.
        for (std::size_t block_size : {std::size_t{1000}, TextReader::kBlockSize}) {
          Conversion got = convertTo(book, {.way = way, .block_size = block_size});
          EXPECT_EQ(got.result, ConvertResult::kDone) << "blocks of " << block_size;
          EXPECT_SAME_BYTES(got.csv, csv) << "blocks of " << block_size;
        }
      });
    });
  }
}

// An empty line that begins a block, of each line of an entry: the chunk
// that takes it whole must still see that the line before ended right there.
TEST(EntryAssemblerTest, EmptyLineThatBeginsABlock) {
  constexpr std::size_t kFirstBlock = 80;  // and every block after it
  for (unsigned empty_line : {0u, 1u, 2u}) {
    std::string rest = "\r\nB\r\nC\r\n";  // the first entry's, then lines before the empty one
    for (unsigned i = 0; i < empty_line; ++i) rest += "D\r\n";
    std::string tail = "\r\n";  // the empty line, at the second block's start
    for (unsigned i = empty_line + 1; i < 3; ++i) tail += "F\r\n";
    tail += testing::repeated("G\r\nH\r\nI\r\n", 10);
    const std::string book = std::string(kFirstBlock - rest.size(), 'x') + rest + tail;
    forEachShape([&](const RecordShape& shape, auto convertTo) {
      const std::string csv = model::csv(book, shape);
      forEachWay({kFirstBlock}, [&](const Way& way) {
        Conversion got = convertTo(book, {.way = way});
        EXPECT_EQ(got.result, ConvertResult::kDone);
        EXPECT_SAME_BYTES(got.csv, csv) << "line " << empty_line << " empty";
      });
    });
  }
}

// An empty line that the wide loop pads, in a chunk after the one where
// the last record ended, the run taking both: that record end is found again
// from the padded chunk, one chunk back or, after a long line, several. Read
// in blocks that hold many chunks.
TEST(EntryAssemblerTest, FindsTheLastRecordEndBeforeAPaddedLine) {
  for (std::size_t pad = 0; pad < 70; ++pad) {
    const std::string line(pad, 'p');
    const std::string column = pad == 0 ? " " : line;
    const std::string long_line(100 + pad, 'a');
    const std::string text(100, 'b');
    const struct {
      std::string name;
      std::string book;
      std::string csv;
    } cases[] = {
        {"an empty first line after the record", line + "\r\nB\r\nC\r\n\r\n" + text + "\r\n",
         column + ",B,C\r\n"},
        {"an empty second line after a long first one",
         "A\r\nB\r\nC\r\n" + long_line + "\r\n\r\n" + text + "\r\n" + line,
         "A,B,C\r\n" + long_line + ", ," + text + "\r\n"},
    };
    for (const auto& c : cases) {
      EXPECT_SAME_BYTES(model::csv(c.book), c.csv) << c.name << ", the model";
      forEachShape([&](const RecordShape& shape, auto convertTo) {
        const std::string csv = model::csv(c.book, shape);
        forEachWay({4096, TextReader::kBlockSize}, [&](const Way& way) {
          Conversion got = convertTo(c.book, {.way = way});
          EXPECT_EQ(got.result, ConvertResult::kDone) << c.name << ", pad " << pad;
          EXPECT_SAME_BYTES(got.csv, csv) << c.name << ", pad " << pad;
        });
      });
    }
  }
}

// Records with CR LF line ends, then an entry the book ends before its third
// line: whatever the block boundaries, the records are whole and nothing of
// the unfinished entry is written.
TEST(EntryAssemblerTest, UnfinishedEntryAfterRecordsIsLeftOut) {
  std::string records;
  std::string csv;
  for (int i = 0; i < 40; ++i) {
    records += "first" + std::to_string(i) + "\r\nsecond\r\nthird\r\n";
    csv += "first" + std::to_string(i) + ",second,third\r\n";
  }
  const std::string line(70, 'u');
  for (const std::string& unfinished : {line + "\r\n", line + "\r\n" + line + "\r\n"}) {
    EXPECT_SAME_BYTES(model::csv(records + unfinished), csv) << "the model";
    forEachShape([&](const RecordShape& shape, auto convertTo) {
      const std::string shaped = model::csv(records + unfinished, shape);
      forEachWay({61, 200, TextReader::kBlockSize}, [&](const Way& way) {
        Conversion got = convertTo(records + unfinished, {.way = way});
        EXPECT_EQ(got.result, ConvertResult::kDone);
        EXPECT_SAME_BYTES(got.csv, shaped) << unfinished.size() << " bytes unfinished";
      });
    });
  }
}

// Records, then an entry the book ends in, that begins with an empty line
// right after the last record's end, so that both fall in one wide chunk,
// wherever in it: the entry starts past the pad, or the CR, written for an
// LF alone.
TEST(EntryAssemblerTest, UnfinishedEntryRightAfterARecordIsLeftOut) {
  for (const char* ending : {"\r\n", "\n"}) {
    for (const char* unfinished_ending : {"\r\n", "\n"}) {
      for (std::size_t shift = 0; shift < scan::kWideChunkSize; ++shift) {
        forEachShape([&](const RecordShape& shape, auto convertTo) {
          // Whole entries of the shape's lines, the unfinished one after them.
          std::string book = std::string(shift, 'x') + ending;
          for (std::size_t line = 1; line < shape.lines_per_entry; ++line) book += "b"s + ending;
          for (int i = 0; i < 20; ++i) {
            book += "first" + std::to_string(i) + ending;
            for (std::size_t line = 1; line < shape.lines_per_entry; ++line) book += "s"s + ending;
          }
          book += std::string(unfinished_ending) + "u" + unfinished_ending;
          const std::string csv = model::csv(book, shape);
          forEachWay({TextReader::kBlockSize}, [&](const Way& way) {
            Conversion got = convertTo(book, {.way = way});
            EXPECT_EQ(got.result, ConvertResult::kDone);
            EXPECT_SAME_BYTES(got.csv, csv) << "shifted by " << shift;
          });
        });
      }
    }
  }
}

// Entries and lines far longer than the CSV buffer: the same bytes as ever,
// and the buffer keeps its size unless the book is a pipe and the CSV too.
TEST(EntryAssemblerTest, LongLinesNeedNoMoreMemory) {
  struct Size {
    std::size_t block_size;
    std::size_t line_length;
    std::vector<std::size_t> read_sizes;
  };
  const Size sizes[] = {
      {64, 5000, {1, 7, 64}},
      {TextReader::kBlockSize, 3 << 20, {TextReader::kBlockSize}},
  };
  for (const Size& size : sizes) {
    // A long line with stray CRs and NUL bytes in it, and what it reads as.
    std::string raw;
    std::string text;
    for (std::size_t i = 0; text.size() < size.line_length; ++i) {
      raw += i % 5 == 0 ? "ab\rc\0"s : "defgh"s;
      text += i % 5 == 0 ? "abc\0"s : "defgh"s;
    }
    struct Case {
      const char* name;
      std::string book;
      std::string csv;
    };
    const std::vector<Case> cases = {
        {"long first line", raw + "\r\nB\r\nC\r\n", text + ",B,C\r\n"},
        {"long second line", "A\n" + raw + "\nC\nD\nE\nF\n", "A," + text + ",C\r\nD,E,F\r\n"},
        {"long third line", "A\nB\n" + raw + "\n", "A,B," + text + "\r\n"},
        {"long first and second lines, empty third", raw + "\n" + raw + "\n\n",
         text + "," + text + ",\r\n"},
        {"long lines in a row", raw + "\n\n" + raw + "\n" + raw + "\nb\nc\n",
         text + ", ," + text + "\r\n" + text + ",b,c\r\n"},
        {"long trailing line", "A\nB\nC\n" + raw, "A,B,C\r\n"},
        {"long trailing group of two lines", "A\nB\nC\n" + raw + "\n" + raw, "A,B,C\r\n"},
        {"trailing group ended by ctrl-z",
         "A\nB\nC\n" + raw + "\n" + raw +
             "\n\x1a"
             "D\n"s,
         "A,B,C\r\n"},
        {"ctrl-z in a long first line, before the entry's line ends",
         "A\nB\nC\n" + raw + "\x1a\nD\nE\n"s, "A,B,C\r\n"},
        {"ctrl-z in a long second line, before its line end",
         "A\nB\nC\n" + raw + "\n" + raw + "\x1a\nE\n"s, "A,B,C\r\n"},
        {"only crs after the second line end", raw + "\n\n\r\r\r", ""},
        {"an empty third line after them", raw + "\n\n\r\r\n", text + ", ,\r\n"},
        {"no line end at all", raw, ""},
        {"nothing but crs", std::string(size.line_length, '\r'), ""},
        // What the look-ahead translates of them outgrows two bytes per byte
        // where an empty last line is padded too.
        {"a long line, then many empty lines", raw + "\n" + std::string(20000, '\n'),
         text + ", ,\r\n" + testing::repeated(" , ,\r\n", 6666)},
    };
    for (const Case& c : cases) {
      EXPECT_SAME_BYTES(model::csv(c.book), c.csv) << c.name << ", the model";
      forEachShape([&](const RecordShape& shape, auto convertTo) {
        const std::string csv = model::csv(c.book, shape);
        for (bool rereadable : {false, true}) {
          for (bool cut_backable : {false, true}) {
            forEachWay(size.read_sizes, [&](const Way& way) {
              Conversion got = convertTo(c.book, {.way = way,
                                                  .block_size = size.block_size,
                                                  .book_rereadable = rereadable,
                                                  .csv_cut_backable = cut_backable});
              std::string how = std::string(c.name) +
                                (rereadable ? ", book a file" : ", book a pipe") +
                                (cut_backable ? ", csv a file" : ", csv a pipe") + ", block " +
                                std::to_string(size.block_size);
              EXPECT_EQ(got.result, ConvertResult::kDone) << how << ", " << way;
              EXPECT_SAME_BYTES(got.csv, csv) << how;
              if (rereadable || cut_backable) {
                EXPECT_EQ(got.capacity_after, got.capacity_before) << how << ", " << way;
              }
            });
          }
        }
      });
    }
  }
}

// Where the builder stands when a block, a wide run or a look-ahead read
// ends: lines padded so that every line end, and every empty line after it,
// falls on each place around a 64-byte block and its chunks; entries that
// begin chunks before the wide run ends; entries longer than the CSV buffer
// of 64-byte blocks whose current column is empty, or not, at a block edge;
// and the look-ahead reading CR LF split across its reads, with a Ctrl-Z
// after the line ends, before the third line's text or after it. On every
// record shape: a padded last line must know whether it had text before the
// block's edge.
TEST(EntryAssemblerTest, KeepsItsPlaceAtBlockAndChunkEdges) {
  struct Case {
    std::string name;
    std::string book;
    std::string csv;
  };
  std::vector<Case> cases;
  const std::string records = "A\r\nB\r\nC\r\n";
  for (std::size_t pad = 0; pad < 70; ++pad) {
    const std::string line(pad, 'p');
    const std::string column = pad == 0 ? " " : line;
    const std::string at = ", pad " + std::to_string(pad);
    cases.push_back({"empty second column" + at, records + line + "\r\n\r\nc\r\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + column + ", ,c\r\nD,E,F\r\n"});
    cases.push_back({"empty first column" + at, line + "\r\n" + line + "\r\n\r\n\r\nE\r\nF\r\n",
                     column + "," + column + ",\r\n ,E,F\r\n"});
    cases.push_back({"empty third column" + at, records + line + "\r\nb\r\n\r\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + column + ",b,\r\nD,E,F\r\n"});
    cases.push_back({"wide run ends mid-line" + at, records + line + "\r\nb\nc\r\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + column + ",b,c\r\nD,E,F\r\n"});
    // Longer than the CSV buffer of 64-byte blocks: the entry streams.
    const std::string long_line(300 + pad, 'l');
    cases.push_back({"entry begins chunks before the run ends" + at,
                     records + long_line + "\r\nb\r\nc\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + long_line + ",b,c\r\nD,E,F\r\n"});
    cases.push_back({"streaming, empty second column" + at,
                     records + long_line + "\r\n\r\nc\r\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + long_line + ", ,c\r\nD,E,F\r\n"});
    cases.push_back({"streaming, short second column" + at,
                     records + long_line + "\r\nb\r\n\r\nD\r\nE\r\nF\r\n",
                     "A,B,C\r\n" + long_line + ",b,\r\nD,E,F\r\n"});
    cases.push_back({"streaming, long second column" + at,
                     records + "a\r\n" + long_line + "\r\nc\r\n",
                     "A,B,C\r\na," + long_line + ",c\r\n"});
    cases.push_back({"ctrl-z before the third line" + at,
                     records + long_line + "\r\nb\r\n\x1a" + "c\r\n", "A,B,C\r\n"});
    cases.push_back({"ctrl-z in the third line" + at, records + long_line + "\r\nb\r\nc\r\x1a\n",
                     "A,B,C\r\n" + long_line + ",b,c"});
  }
  for (const Case& c : cases) {
    EXPECT_SAME_BYTES(model::csv(c.book), c.csv) << c.name << ", the model";
    forEachShape([&](const RecordShape& shape, auto convertTo) {
      const std::string csv = model::csv(c.book, shape);
      for (std::size_t block_size : {std::size_t{64}, std::size_t{4096}}) {
        for (bool rereadable : {false, true}) {
          for (bool cut_backable : {false, true}) {
            forEachWay({1, 7, 64}, [&](const Way& way) {
              Conversion got = convertTo(c.book, {.way = way,
                                                  .block_size = block_size,
                                                  .book_rereadable = rereadable,
                                                  .csv_cut_backable = cut_backable});
              const std::string how = c.name + ", blocks of " + std::to_string(block_size) +
                                      (rereadable ? ", book a file" : ", book a pipe") +
                                      (cut_backable ? ", csv a file, " : ", csv a pipe, ");
              EXPECT_EQ(got.result, ConvertResult::kDone) << how << way;
              EXPECT_SAME_BYTES(got.csv, csv) << how;
            });
          }
        }
      }
    });
  }
}

// A read or write error, in the short records or in an entry longer than
// the CSV buffer, with the book and the CSV each a pipe or a file, failing as
// the host fails: the result names the error, never success, and only the
// records made of what was read whole remain; a CSV that is a pipe keeps what
// it was given of an entry already streaming.
TEST(EntryAssemblerTest, FailuresLeaveOnlyWholeRecords) {
  const std::string records = testing::repeated("A\nB\nC\n", 100);
  const std::string records_csv = model::csv(records);  // about failures, not the format
  const std::size_t long_entry_at = records.size();
  const std::string book = records + std::string(20000, 'u') + "\nv\nw\nD\nE\nF\n";
  const std::string book_csv = model::csv(book);
  constexpr std::size_t kNone = MemorySource::kNoFailure;
  struct Case {
    const char* name;
    bool book_a_file;
    bool csv_a_file;
    std::size_t block_size = 64;
    std::vector<std::size_t> read_sizes = {};  // instead of each way's
    std::size_t read_fails_after = kNone;
    std::size_t read_at_fails_from = kNone;
    std::size_t book_ends_early_at = kNone;
    bool grew_after_open = false;
    std::size_t sink_capacity = MemorySink::kUnlimited;
    ConvertResult result;
    std::string csv;  // the CSV, or how it begins where `more_may_follow`
    bool more_may_follow = false;
  };
  const std::string first_50 = model::csv(records.substr(0, 50 * 6));
  const std::vector<Case> cases = {
      {.name = "read error before the first byte",
       .book_a_file = false,
       .csv_a_file = false,
       .read_fails_after = 0,
       .result = ConvertResult::kReadError,
       .csv = ""},
      {.name = "read error in the third line, whose text is kept",
       .book_a_file = false,
       .csv_a_file = true,
       .read_fails_after = 5,
       .result = ConvertResult::kReadError,
       .csv = model::csv(records.substr(0, 5))},
      {.name = "read error among short records, pipe to pipe",
       .book_a_file = false,
       .csv_a_file = false,
       .read_fails_after = 50 * 6 + 2,
       .result = ConvertResult::kReadError,
       .csv = first_50},
      {.name = "read error among short records, file to file",
       .book_a_file = true,
       .csv_a_file = true,
       .read_fails_after = 50 * 6 + 2,
       .result = ConvertResult::kReadError,
       .csv = first_50},
      {.name = "read error in a long entry growing the buffer, pipe to pipe",
       .book_a_file = false,
       .csv_a_file = false,
       .read_fails_after = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "read error in a long entry streaming into a file, cut back",
       .book_a_file = false,
       .csv_a_file = true,
       .read_fails_after = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "read error in a long entry seen ahead, streaming into a file, cut back",
       .book_a_file = true,
       .csv_a_file = true,
       .read_fails_after = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "read error in a long entry seen ahead, streaming into a pipe",
       .book_a_file = true,
       .csv_a_file = false,
       .read_fails_after = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv,
       .more_may_follow = true},
      {.name = "read error in the look-ahead, CSV a pipe",
       .book_a_file = true,
       .csv_a_file = false,
       .read_at_fails_from = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "read error in the look-ahead, CSV a file",
       .book_a_file = true,
       .csv_a_file = true,
       .read_at_fails_from = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "book loses its end after the look-ahead saw it whole",
       .book_a_file = true,
       .csv_a_file = true,
       .book_ends_early_at = long_entry_at + 10000,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "book ends cleanly before the line ends seen ahead, CSV a file",
       .book_a_file = true,
       .csv_a_file = true,
       .book_ends_early_at = long_entry_at + 20002,
       .grew_after_open = true,
       .result = ConvertResult::kReadError,
       .csv = records_csv},
      {.name = "book ends cleanly before the line ends seen ahead, CSV a pipe",
       .book_a_file = true,
       .csv_a_file = false,
       .book_ends_early_at = long_entry_at + 10000,
       .grew_after_open = true,
       .result = ConvertResult::kReadError,
       .csv = records_csv,
       .more_may_follow = true},
      {.name = "write error among short records",
       .book_a_file = false,
       .csv_a_file = false,
       .sink_capacity = 500,
       .result = ConvertResult::kWriteError,
       .csv = "",
       .more_may_follow = true},
      {.name = "write error in a long entry streaming into a file, cut back",
       .book_a_file = false,
       .csv_a_file = true,
       .sink_capacity = records_csv.size() + 5000,
       .result = ConvertResult::kWriteError,
       .csv = records_csv},
      // A short read, then a long one, outgrows the buffer before the records
      // ahead of the entry were handed on; the write of them fails. The
      // cut-back goes no further than what was written whole, and leaves no
      // zeros where the rest of them would have been.
      {.name = "write error in a long entry before the records ahead of it were written",
       .book_a_file = false,
       .csv_a_file = true,
       .block_size = 4096,
       .read_sizes = {4096, 4096, 3000, 4096},
       .sink_capacity = 500,
       .result = ConvertResult::kWriteError,
       .csv = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forEachWay({7, 64}, [&](const Way& way) {
      Conversion got = convert(book, {.way = way,
                                      .read_sizes = c.read_sizes,
                                      .block_size = c.block_size,
                                      .book_rereadable = c.book_a_file,
                                      .csv_cut_backable = c.csv_a_file,
                                      .fail_after = c.read_fails_after,
                                      .read_at_fails_from = c.read_at_fails_from,
                                      .book_ends_early_at = c.book_ends_early_at,
                                      .grew_after_open = c.grew_after_open,
                                      .sink_capacity = c.sink_capacity});
      EXPECT_EQ(got.result, c.result);
      EXPECT_SAME_BYTES(got.csv, book_csv.substr(0, got.csv.size()))
          << "bytes that are none of the book's records";
      if (c.more_may_follow) {
        EXPECT_SAME_BYTES(got.csv.substr(0, c.csv.size()), c.csv);
      } else {
        EXPECT_SAME_BYTES(got.csv, c.csv);
      }
    });
  }
}

}  // namespace
}  // namespace kavro
