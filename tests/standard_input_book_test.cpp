// SPDX-License-Identifier: MIT
// A book that is standard input's own file, with an entry longer than the
// CSV buffer: the look-ahead reads the book again at offsets counted from
// where the book starts, after the names, not from the file's first byte.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "convert/entry_assembler.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/rules_model.h"
#include "textio/text_reader.h"

namespace kavro::testing {
namespace {

// The book fills the CSV buffer's worth of blocks exactly: one entry, then a
// long one that the book ends after its second line. The look-ahead comes
// with the last block, whose end is the book's: it finds no third line and
// the conversion ends with the first record. Counted from the file's first
// byte, the look-ahead would read the last bytes of the file again, as much
// as the names take, and take them for a third line; the book, ending short
// of it, would then seem to have changed under the tool.
TEST(StandardInputBookTest, LookAheadCountsFromWhereTheBookStarts) {
  if (testingWindowsBuild()) GTEST_SKIP() << "there is no /dev/stdin on Windows";
  static_assert(EntryAssembler::kCsvBufferSize % TextReader::kBlockSize == 0);
  const std::string names = "/dev/stdin\r\nout.csv\r\n";
  const std::string first = "A\r\nB\r\nC\r\n";
  const std::string rest = "\r\nBB\r\n";
  const std::string book =
      first + std::string(EntryAssembler::kCsvBufferSize - first.size() - rest.size(), 'x') + rest;
  const std::string folder = makeTempFolder();
  const std::string input_path = folder + "-input.txt";
  writeFile(input_path, names + book);
  const ProgramRun run = runTool(folder, "", {}, {.input_path = input_path.c_str()});
  EXPECT_EQ(run.exit_status, 0) << "a look-ahead from the file's first byte, not the book's, "
                                   "takes the book for one that changed under the tool";
  EXPECT_SAME_BYTES(run.console, askBookBytes() + askCsvBytes());
  EXPECT_SAME_FILES(readFolder(folder),
                    (std::map<std::string, std::string>{{"out.csv", model::csv(book)}}));
  removeTree(folder);
  removeTree(input_path);
}

}  // namespace
}  // namespace kavro::testing
