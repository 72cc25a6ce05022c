// SPDX-License-Identifier: MIT
// The tool among other programs on a POSIX system: pipes and FIFOs at either
// end, standard streams left in odd states, limits on the process. Each case
// starts the built tool with the descriptors a shell or another program
// would give it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/console_texts.h"
#include "tests/console_bytes.h"
#include "tests/failure_messages.h"
#include "tests/program_runner.h"
#include "tests/repeated.h"
#include "tests/rules_model.h"

namespace kavro::testing {
namespace {

const std::string kAskBoth = askBookBytes() + askCsvBytes();
// The smallest whole book; what the tool makes of any book is the rules' model's.
const std::string kSmallBook = "A\r\nB\r\nC\r\n";
std::string message(std::string_view text) { return messageBytes(text); }

bool writeAllTo(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The other program at a FIFO: from a thread of its own it writes `bytes`
// into it, or reads at most `limit` bytes from it and leaves. If the tool
// never opens its end, finish() opens that end instead, so nothing hangs.
class FifoPeer {
 public:
  enum Direction { kWrites, kReads };

  FifoPeer(std::string path, Direction direction, std::string bytes = "",
           std::size_t limit = std::string::npos)
      : path_(std::move(path)),
        direction_(direction),
        sent_(std::move(bytes)),
        limit_(limit),
        thread_([this] { run(); }) {}
  FifoPeer(const FifoPeer&) = delete;
  FifoPeer& operator=(const FifoPeer&) = delete;
  ~FifoPeer() { (void)finish(); }

  // Waits for the peer to be done; what it read.
  const std::string& finish() {
    if (thread_.joinable()) {
      if (!opened_) {
        int other = open(path_.c_str(), (direction_ == kWrites ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        if (other >= 0) close(other);
      }
      thread_.join();
    }
    return received_;
  }

 private:
  void run() {
    int fd = open(path_.c_str(), direction_ == kWrites ? O_WRONLY : O_RDONLY);
    opened_ = true;
    if (fd < 0) return;
    if (direction_ == kWrites) {
      (void)writeAllTo(fd, sent_);
    } else {
      char buffer[65536];
      while (received_.size() < limit_) {
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit_ - received_.size()));
        if (n <= 0) break;
        received_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    close(fd);
  }

  std::string path_;
  Direction direction_;
  std::string sent_;
  std::size_t limit_;
  std::string received_;
  std::atomic<bool> opened_{false};
  std::thread thread_;  // last: it starts once the rest is set up
};

class SurroundingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testingWindowsBuild()) GTEST_SKIP() << "pipes and FIFOs as POSIX has them";
    signal(SIGPIPE, SIG_IGN);  // a peer whose tool has gone must not end the test
    folder_ = makeTempFolder();
  }
  void TearDown() override {
    if (!folder_.empty()) removeTree(folder_);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void makeFifo(const std::string& name) const { ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0); }

  // Runs the tool with standard input from `input_fd` (or the bytes of
  // `names`) and standard output to `output_fd` (or a file whose bytes come
  // back in `console`); returns its exit status.
  int run(const std::string& names, std::string* console, long* peak_kib = nullptr,
          void (*in_child)() = nullptr, int input_fd = -1, int output_fd = -1) {
    const std::string in_path = folder_ + ".stdin";
    const std::string out_path = folder_ + ".stdout";
    writeFile(in_path, names);
    int in = input_fd >= 0 ? input_fd : open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = startTool(folder_, in, output_fd >= 0 ? output_fd : out, out, in_child);
    if (input_fd < 0) close(in);
    close(out);
    int status = waitForTool(child, peak_kib);
    *console = readFile(out_path);
    unlink(in_path.c_str());
    unlink(out_path.c_str());
    return status;
  }

  std::string folder_;
};

// Long first and trailing lines pass through FIFOs at either end in the
// memory that a three-line book takes; a FIFO at both ends still converts.
TEST_F(SurroundingsTest, LongLinesThroughFifos) {
  struct Ends {
    bool book_fifo;
    bool csv_fifo;
  };
  // Converts `book` from book to out.csv: the CSV's bytes, and peak memory.
  auto convert = [&](Ends ends, const std::string& book, const std::string& how, long* peak) {
    unlink(path("book").c_str());
    unlink(path("out.csv").c_str());
    if (ends.book_fifo) {
      makeFifo("book");
    } else {
      writeFile(path("book"), book);
    }
    if (ends.csv_fifo) makeFifo("out.csv");
    std::optional<FifoPeer> feeder;
    std::optional<FifoPeer> drainer;
    if (ends.book_fifo) feeder.emplace(path("book"), FifoPeer::kWrites, book);
    if (ends.csv_fifo) drainer.emplace(path("out.csv"), FifoPeer::kReads);
    std::string console;
    EXPECT_EQ(run("book\nout.csv\n", &console, peak), 0) << how;
    EXPECT_SAME_BYTES(console, kAskBoth) << how;
    feeder.reset();
    return ends.csv_fifo ? drainer->finish() : readFile(path("out.csv"));
  };
  // A line long enough that a buffer growing with it would show in memory.
  const std::string kLongLine(32 << 20, 'x');
  struct Shape {
    const char* name;
    std::string book;
  };
  const Shape shapes[] = {
      {"long first line", kLongLine + "\r\nB\r\nC\r\n"},
      {"long trailing line", kSmallBook + kLongLine},
  };
  for (Ends ends : {Ends{true, false}, Ends{false, true}, Ends{true, true}}) {
    const std::string where = std::string(ends.book_fifo ? "book a FIFO" : "book a file") +
                              (ends.csv_fifo ? ", CSV a FIFO" : ", CSV a file");
    long small_peak = 0;
    EXPECT_SAME_BYTES(convert(ends, kSmallBook, where, &small_peak), model::csv(kSmallBook))
        << where;
    for (const Shape& shape : shapes) {
      const std::string how = std::string(shape.name) + ", " + where;
      long peak = 0;
      std::string csv = convert(ends, shape.book, how, &peak);
      EXPECT_SAME_BYTES(csv, model::csv(shape.book)) << how;
      if (!ends.book_fifo || !ends.csv_fifo) {
        EXPECT_LT(peak, small_peak + 4096) << how << ": peak KiB, against a short book";
      }
    }
  }
}

// A CSV reader that leaves early: a write error, not death by SIGPIPE.
TEST_F(SurroundingsTest, CsvPipeWhoseReaderLeaves) {
  writeFile(path("book.txt"), repeated("A\r\nB\r\nC\r\n", 200000));
  ASSERT_NO_FATAL_FAILURE(makeFifo("out.csv"));
  FifoPeer reader(path("out.csv"), FifoPeer::kReads, "", 1);
  std::string console;
  EXPECT_EQ(run("book.txt\nout.csv\n", &console), 1);
  EXPECT_SAME_BYTES(console, kAskBoth + message(texts::kShiftJis.cannot_write));
}

// The book changes while the tool reads it, and the CSV is a FIFO, which
// cannot be cut back. A book that ends short of the size it had when it was
// opened, or before the line ends seen ahead in a long entry, is a read
// error, never success with a record cut short; one that grows is read to
// its new end.
TEST_F(SurroundingsTest, BookThatChangesWhileItIsRead) {
  const std::string entries = repeated("A\r\nB\r\nC\r\n", 400000);  // 3.6 MB
  struct Case {
    const char* name;
    std::string book;
    off_t cut_to;  // or -1
    std::string appended;
    int status;
    std::string console;
    std::string csv;  // when whole
  };
  const Case cases[] = {
      {"entries, cut short", entries, 2000000, "", 1,
       kAskBoth + message(texts::kShiftJis.cannot_read), ""},
      {"long entry seen ahead, cut short", model::wholeEntry(std::string(3000000, 'A')), 2000000,
       "", 1, kAskBoth + message(texts::kShiftJis.cannot_read), ""},
      {"entries, grown", entries, -1, "X\r\nY\r\nZ\r\n", 0, kAskBoth,
       model::csv(entries + "X\r\nY\r\nZ\r\n")},
  };
  for (const Case& c : cases) {
    writeFile(path("book.txt"), c.book);
    unlink(path("out.csv").c_str());
    ASSERT_NO_FATAL_FAILURE(makeFifo("out.csv"));
    const int reader = open(path("out.csv").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string in_path = folder_ + ".stdin";
    const std::string out_path = folder_ + ".stdout";
    writeFile(in_path, "book.txt\r\nout.csv\r\n");
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = startTool(folder_, in, out, out);
    close(in);
    close(out);
    // Once the CSV's first bytes wait in the FIFO, the tool has looked ahead
    // and is held by the FIFO, far from the book's end.
    pollfd ready = {reader, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60000), 1) << c.name;
    if (c.cut_to >= 0) {
      ASSERT_EQ(truncate(path("book.txt").c_str(), c.cut_to), 0);
    }
    if (!c.appended.empty()) writeFile(path("book.txt"), c.book + c.appended);
    ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
    std::string csv;
    char buffer[65536];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) csv.append(buffer, n);
    close(reader);
    EXPECT_EQ(waitForTool(child), c.status) << c.name;
    EXPECT_SAME_BYTES(readFile(out_path), c.console) << c.name;
    if (c.status == 0) {
      EXPECT_SAME_BYTES(csv, c.csv) << c.name;
    }
    unlink(in_path.c_str());
    unlink(out_path.c_str());
  }
}

// The book named as standard input, which is a FIFO whose writer has gone,
// or a socket: what follows the names is the book. Opened again by name, the
// FIFO would wait for a writer for ever, and the socket would not open.
TEST_F(SurroundingsTest, BookIsStandardInputsFifoOrSocket) {
  const std::string input = "/dev/stdin\r\nout.csv\r\n" + kSmallBook;
  for (const char* kind : {"fifo", "socket"}) {
    unlink(path("out.csv").c_str());
    int in = -1;
    if (std::string(kind) == "fifo") {
      ASSERT_NO_FATAL_FAILURE(makeFifo("in.fifo"));
      FifoPeer writer(path("in.fifo"), FifoPeer::kWrites, input);
      in = open(path("in.fifo").c_str(), O_RDONLY);
      (void)writer.finish();
      unlink(path("in.fifo").c_str());
    } else {
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      ASSERT_TRUE(writeAllTo(ends[1], input));
      close(ends[1]);
      in = ends[0];
    }
    ASSERT_GE(in, 0) << kind;
    std::string console;
    EXPECT_EQ(run("", &console, nullptr, nullptr, in), 0) << kind;
    close(in);
    EXPECT_SAME_BYTES(console, kAskBoth) << kind;
    EXPECT_SAME_BYTES(readFile(path("out.csv")), model::csv(kSmallBook)) << kind;
  }
}

// Standard output a pipe that nobody reads any more: the conversion is done
// all the same, since nothing on the console is needed for it.
TEST_F(SurroundingsTest, StandardOutputAlreadyClosed) {
  writeFile(path("book.txt"), kSmallBook);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  std::string console;
  EXPECT_EQ(run("book.txt\nout.csv\n", &console, nullptr, nullptr, -1, ends[1]), 0);
  close(ends[1]);
  EXPECT_SAME_BYTES(readFile(path("out.csv")), model::csv(kSmallBook));
}

// Standard input left non-blocking, with the names arriving later: the tool
// waits for them.
TEST_F(SurroundingsTest, NonBlockingStandardInput) {
  writeFile(path("book.txt"), kSmallBook);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)writeAllTo(ends[1], "book.txt\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)writeAllTo(ends[1], "out.csv\r\n");
    close(ends[1]);
  });
  std::string console;
  EXPECT_EQ(run("", &console, nullptr, nullptr, ends[0]), 0);
  typist.join();
  close(ends[0]);
  EXPECT_SAME_BYTES(console, kAskBoth);
  EXPECT_SAME_BYTES(readFile(path("out.csv")), model::csv(kSmallBook));
}

// Standard output a non-blocking pipe, full when the tool starts and read
// only a moment later: the tool waits until it can write, and every prompt
// arrives whole, none dropped at the first EAGAIN.
TEST_F(SurroundingsTest, NonBlockingStandardOutputFullForAMoment) {
  writeFile(path("book.txt"), kSmallBook);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::size_t filler = 0;
  const std::string block(4096, 'f');
  for (ssize_t n; (n = write(ends[1], block.data(), block.size())) > 0;) filler += n;
  ASSERT_EQ(errno, EAGAIN) << "the pipe is full";
  std::string seen;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char bytes[4096];
    for (ssize_t n; (n = read(ends[0], bytes, sizeof bytes)) > 0;) seen.append(bytes, n);
  });
  std::string errors;
  EXPECT_EQ(run("book.txt\r\nout.csv\r\n", &errors, nullptr, nullptr, -1, ends[1]), 0);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_SAME_BYTES(errors, "");
  ASSERT_GE(seen.size(), filler);
  EXPECT_SAME_BYTES(seen.substr(filler), kAskBoth)
      << "after the " << filler << " bytes that filled it";
  EXPECT_SAME_BYTES(readFile(path("out.csv")), model::csv(kSmallBook));
}

// A book over 4 GiB, sparse, whose last entry has only two lines, the second
// past 4 GiB: the tool opens it, reads it through, and looks ahead past 4 GiB
// for the end of its first line, to drop it as the trailing group. A 32-bit
// build without 64-bit file offsets cannot open it; one whose offsets are cut
// to 32 bits looks ahead at the book's start again and finds lines there.
// Natively it takes seconds; under qemu a minute, so it runs there for the
// 32-bit builds alone, where the offsets are at stake.
TEST_F(SurroundingsTest, BookOverFourGiB) {
  if (runsUnderRunner() && !testingElfOf32Bits()) {
    GTEST_SKIP() << "a minute under an emulator: runs natively and for the 32-bit builds";
  }
  constexpr off_t kHoleEnd = (off_t{4} << 30) + 4096;
  const std::string head = model::wholeEntry("A");
  const std::string tail = "\r\nD\r\n";  // two lines: no whole entry
  const int book = open(path("book.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(book, 0);
  ASSERT_TRUE(writeAllTo(book, head));
  if (ftruncate(book, kHoleEnd) != 0 ||
      pwrite(book, tail.data(), tail.size(), kHoleEnd) != static_cast<ssize_t>(tail.size())) {
    close(book);
    GTEST_SKIP() << "the file system here takes no file over 4 GiB: " << strerror(errno);
  }
  close(book);
  struct stat info {};
  ASSERT_EQ(stat(path("book.txt").c_str(), &info), 0);
  if (info.st_blocks > 2048) {  // over 1 MiB on disk
    GTEST_SKIP() << "the file system here keeps no sparse files: the book would fill 4 GiB";
  }
  const std::string in_path = folder_ + ".stdin";
  const std::string out_path = folder_ + ".stdout";
  writeFile(in_path, "book.txt\r\nout.csv\r\n");
  const int in = open(in_path.c_str(), O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t child = startTool(folder_, in, out, out);
  close(in);
  close(out);
  EXPECT_EQ(waitForTool(child, nullptr, 900), 0);
  EXPECT_SAME_BYTES(readFile(out_path), kAskBoth);
  // The second entry, 4 GiB of NULs and D, is not whole.
  EXPECT_SAME_BYTES(readFile(path("out.csv")), model::csv(head));
  unlink(in_path.c_str());
  unlink(out_path.c_str());
}

// The tool's address space limited to kMiB, as after `ulimit -v`.
template <rlim_t kMiB>
void limitAddressSpace() {
  rlimit limit{kMiB << 20, kMiB << 20};
  if (setrlimit(RLIMIT_AS, &limit) != 0) childSetupFailed("setrlimit(RLIMIT_AS)");
}

// Where a limit on the address space would say nothing of the tool itself.
#if KAVRO2CSV_SANITIZED
#define SKIP_WHERE_ADDRESS_SPACE_IS_NOT_THE_TOOLS() \
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit"
#else
#define SKIP_WHERE_ADDRESS_SPACE_IS_NOT_THE_TOOLS() \
  if (runsUnderRunner()) GTEST_SKIP() << "an emulator's own memory would count against the limit"
#endif

// Only a FIFO-to-FIFO conversion needs memory for an entry; when none can be
// had, the tool says so instead of aborting.
TEST_F(SurroundingsTest, OutOfMemoryIsReported) {
  SKIP_WHERE_ADDRESS_SPACE_IS_NOT_THE_TOOLS();
  ASSERT_NO_FATAL_FAILURE(makeFifo("book"));
  ASSERT_NO_FATAL_FAILURE(makeFifo("out.csv"));
  FifoPeer feeder(path("book"), FifoPeer::kWrites, std::string(64 << 20, 'x') + "\nB\nC\n");
  FifoPeer drainer(path("out.csv"), FifoPeer::kReads);
  std::string console;
  EXPECT_EQ(run("book\nout.csv\n", &console, nullptr, limitAddressSpace<48>), 1);
  EXPECT_SAME_BYTES(console, kAskBoth + message(texts::kShiftJis.out_of_memory));
}

// So little address space that the tool starts and talks, but cannot have
// the CSV buffer it sets up once the names are known (1 MiB): it says so,
// and creates nothing.
TEST_F(SurroundingsTest, OutOfMemoryForTheBuffersIsReported) {
  SKIP_WHERE_ADDRESS_SPACE_IS_NOT_THE_TOOLS();
  writeFile(path("book.txt"), "A\nB\nC\n");
  std::string console;
  EXPECT_EQ(run("book.txt\nout.csv\n", &console, nullptr, limitAddressSpace<2>), 1);
  EXPECT_SAME_BYTES(console, kAskBoth + message(texts::kShiftJis.out_of_memory));
  EXPECT_SAME_FILES(readFolder(folder_),
                    (std::map<std::string, std::string>{{"book.txt", "A\nB\nC\n"}}));
}

}  // namespace
}  // namespace kavro::testing
