// TextReader: reads DOS text from a file, standard input or any ByteSource.
//
// Translation, the same wherever the underlying reads fall: the input ends at
// its first Ctrl-Z (0x1A) byte, every CR before it is dropped, and every other
// byte, NUL included, is delivered unchanged. Lines end with LF.
//
// Raw input is read in blocks (kBlockSize bytes unless the maker says
// otherwise) and scanned many bytes at a time (see byte_scan.h; copyBlock()
// also takes a wide path picked at run time where the processor has one,
// scan/avx512.h or scan/avx2.h). copyBlock() translates a whole block at
// once, for bulk work; readPiece() hands out the text of one line without
// copying it; readName() never reads past the name's line end. A read error
// ends the input and is reported by every later read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "textio/byte_scan.h"
#include "textio/byte_stream.h"
#include "textio/scan/avx2.h"
#include "textio/scan/avx512.h"
#include "textio/host_file.h"

namespace kavro {

enum class ReadStatus {
  kLine,   // bytes were delivered
  kEnd,    // the input had ended before any byte of this read
  kError,  // a read error occurred; nothing more will be delivered
};

struct LineRead {
  ReadStatus status = ReadStatus::kEnd;
  std::size_t length = 0;  // bytes delivered, NUL bytes included
};

// A run of translated text from one line. `text` holds no CR and no LF and
// stays valid until the next read; `ends_line` says that the line's LF came
// right after it. With kLine, the text is not empty or the line ends.
struct LinePiece {
  ReadStatus status = ReadStatus::kEnd;
  std::string_view text;
  bool ends_line = false;
};

enum class NameStatus { kName, kEnd, kTooLong, kError };

// What fill() found: raw input waiting to be copied, or that none will come.
enum class FillStatus { kWaiting, kEnd, kError };

// What lookAhead() found in the input still to come.
enum class Ahead {
  kFound,       // the line ends and a byte of text after them
  kNotFound,    // the input ends first
  kError,       // reading ahead failed
  kCannotLook,  // the source cannot be read again
};

struct NameRead {
  NameStatus status = NameStatus::kEnd;
  std::size_t length = 0;
};

// How copyBlock() scans: the widest path this processor has (AVX-512, then
// AVX2), AVX2 if it has that, or the one every build of the tool has (see
// byte_scan.h), so that tests can try each.
enum class ScanPath { kWidest, kAvx2, kBaseline };

class TextReader {
 public:
  // Large enough that a book is read in few system calls, whose own cost
  // counts: blocks of 256 KiB take less system time than blocks of 128 KiB,
  // and much less than blocks of 32 KiB.
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kScanSlack = scan::kSlack;
  // The block holds its bytes, the sentinel after them, and kScanSlack more:
  // a chunk loaded at the sentinel, on either path, must stay inside it.
  static_assert(1 + kScanSlack >= scan::kWideChunkSize);

  // A reader with no input: it reports the end until open() succeeds.
  // `block_size` (> 0) is the most it asks of its source at once.
  explicit TextReader(std::size_t block_size = kBlockSize, ScanPath path = ScanPath::kWidest);
  // A reader over `source`, which must outlive it.
  explicit TextReader(ByteSource& source, std::size_t block_size = kBlockSize,
                      ScanPath path = ScanPath::kWidest);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the existing file `name` for reading. False for every kind of
  // failure, including a name that holds a NUL byte; nothing is created.
  [[nodiscard]] bool open(std::string_view name);

  // The next piece of the current line: at most `max_bytes` bytes of text,
  // and its line end only if the text is shorter than that.
  [[nodiscard]] LinePiece readPiece(std::size_t max_bytes = kNoLimit);

  // Bulk reading, for callers that build their output in place. fill()
  // makes sure that raw input is waiting, reading a block if none is. copyBlock() then translates all that
  // is waiting, up to waitingBytes() bytes of text, into `sink.out`, moving
  // it on, and calls sink.endLine() for each line end instead of copying it.
  // On a wide path, runs of 64-byte chunks with CR LF line ends and nothing
  // else to translate are handed whole to the sink, which writes their text
  // and line ends itself: sink.startCrLfRun() begins a run;
  // sink.copyCrLfChunk<Wide>(in, line_ends) takes a chunk, or returns false,
  // unchanged, to have it translated as above; sink.endCrLfRun(from, to)
  // ends the run, which took the input in [from, to). An LF first in a chunk
  // has its CR last in the output already. Text is copied a chunk at a time:
  // `sink.out` needs room for waitingBytes() + kScanSlack bytes besides what
  // endLine() adds, and whatever lies past the bytes it holds is scratch.
  [[nodiscard]] FillStatus fill();
  std::size_t waitingBytes() const { return end_ - pos_; }
  template <typename LineSink>
  void copyBlock(LineSink& sink);

  // Whether the input still to come holds `line_ends` more line ends and
  // then at least one byte of text, found by reading the source again at an
  // offset: the stream itself does not move.
  [[nodiscard]] Ahead lookAhead(unsigned line_ends);

  // Copies translated bytes into `buffer` until it has copied an LF (kept),
  // or capacity - 1 bytes, or the input ended; then stores a NUL after them.
  // `capacity` is at least 2.
  [[nodiscard]] LineRead readLine(char* buffer, std::size_t capacity);

  // Reads one name: translated bytes up to an LF or the end of input; the LF
  // is consumed, not stored, and a NUL follows the name. Nothing past the
  // LF is read from the source, so what follows stays there for others. A
  // name that does not fit in capacity - 1 bytes is reported kTooLong as soon
  // as its first byte too many arrives, and the rest of it is not read.
  // kEnd leaves `buffer` untouched.
  [[nodiscard]] NameRead readName(char* buffer, std::size_t capacity);

  // Releases the opened file; a reader over a borrowed source just stops.
  void close();

  // The opened file (empty when reading from a borrowed source).
  const HostFile& file() const { return file_; }

 private:
  enum class WidePath { kNone, kAvx2, kAvx512 };
  static WidePath widePathFor(ScanPath path);

  void start(ByteSource& source);
  // readPiece(), asking the source for at most `read_size` bytes at a time.
  LinePiece nextPiece(std::size_t max_bytes, std::size_t read_size);
  // Where copyBlock() stopped: at the block's sentinel or at a Ctrl-Z.
  void stopCopyAt(const char* sub);
  // copyBlock() for the chunk at `in`; false when it stopped at a Ctrl-Z or
  // the block's sentinel.
  template <typename LineSink>
  bool copyChunk(const char* in, LineSink& sink);
  // copyBlock() on a wide path: the loop, and one instance of it per path,
  // compiled for that path's instructions.
  template <typename Wide, typename LineSink>
  void copyBlockWide(LineSink& sink);
  template <typename LineSink>
  KAVRO2CSV_AVX2 void copyBlockAvx2(LineSink& sink);
  template <typename LineSink>
  KAVRO2CSV_AVX512 void copyBlockAvx512(LineSink& sink);
  // Both chunks of a wide chunk, the general way; false as copyChunk().
  template <typename LineSink>
  bool copyWideChunkGenerally(const char* in, LineSink& sink);
  // copyChunk() for the bytes in [from, to), one at a time.
  template <typename LineSink>
  bool copyBytes(const char* from, const char* to, LineSink& sink);
  // Reads the next raw block, of at most `read_size` bytes; false when the
  // input has ended.
  bool refill(std::size_t read_size);
  // Ends the input at raw position `at` of the block, as a Ctrl-Z there does.
  void endInputAt(std::size_t at);

  HostFile file_;
  ByteSource* source_ = nullptr;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;  // raw bytes, a Ctrl-Z sentinel at end_
  std::size_t pos_ = 0;            // the next raw byte to translate
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;     // raw bytes taken from the source so far
  WidePath wide_;                  // the path copyBlock() takes
  bool ended_ = false;
  bool failed_ = false;
};

template <typename LineSink>
void TextReader::copyBlock(LineSink& sink) {
  if constexpr (scan::Avx512::kAvailable) {
    if (wide_ == WidePath::kAvx512) {
      copyBlockAvx512(sink);
      return;
    }
  }
  if constexpr (scan::Avx2::kAvailable) {
    if (wide_ == WidePath::kAvx2) {
      copyBlockAvx2(sink);
      return;
    }
  }
  // A copy of the sink lives in registers: the bytes stored through its
  // pointer might otherwise be taken to change it.
  LineSink local = sink;
  const char* in = block_.get() + pos_;
  while (copyChunk(in, local)) in += scan::kChunkSize;
  sink = local;
}

// Chunks are taken at a fixed stride, so that the next load never waits for
// the outcome of this one; each run of text between stops is copied with one
// chunk store, its surplus overwritten by what follows. A run of CRs, rare in
// a book, is cheaper taken a byte at a time to the chunk's end.
template <typename LineSink>
[[gnu::always_inline]] inline bool TextReader::copyChunk(const char* in, LineSink& sink) {
  scan::Chunk chunk = scan::load(in);
  std::uint32_t stops = scan::matchAny(chunk, '\n', '\r', '\x1a');
  if (stops == 0) {
    scan::store(sink.out, chunk);
    sink.out += scan::kChunkSize;
    return true;
  }
  const char* from = in;  // the first byte not yet copied
  do {
    unsigned at_index = scan::firstHit(stops);
    const char* at = in + at_index;
    scan::store(sink.out, scan::load(from));
    sink.out += at - from;
    from = at + 1;
    stops &= stops - 1;
    if (*at == '\r') {
      // Dropped; a CR LF inside the chunk is taken as one line end.
      if (*from != '\n' || at_index == scan::kChunkSize - 1) {
        if (*from != '\r') continue;
        return copyBytes(from, in + scan::kChunkSize, sink);  // a run of CRs
      }
      ++from;
      stops &= stops - 1;
    } else if (*at != '\n') {
      stopCopyAt(at);
      return false;
    }
    sink.endLine();
  } while (stops != 0);
  scan::store(sink.out, scan::load(from));
  sink.out += in + scan::kChunkSize - from;
  return true;
}

// On a wide path, 64 bytes at a time: runs of chunks whose every CR is the
// first half of a CR LF, and that hold no Ctrl-Z, go to the sink (text with
// no stop at all among them: it is rare in a book, and a test for it would
// cost every other chunk); the rest, and those the sink declines, go the
// general way, which ends at the block's sentinel. A CR LF
// may straddle two chunks: the first copies the CR, the second takes the LF,
// or the general way drops the CR again, as it drops every CR not before an
// LF.
template <typename Wide, typename LineSink>
[[gnu::always_inline]] inline void TextReader::copyBlockWide(LineSink& block_sink) {
  LineSink sink = block_sink;  // in registers, as in copyBlock()
  const char* in = block_.get() + pos_;
  for (;; in += scan::kWideChunkSize) {
    const char* run_from = in;
    std::uint64_t cr_copied = 0;  // 1: the last chunk ended in a CR, copied
    sink.startCrLfRun();
    for (;; in += scan::kWideChunkSize) {
      const scan::WideMasks masks = Wide::classify(in);
      if (masks.sub) break;
      // Every LF after a CR, and every CR before an LF: the last byte's CR
      // is copied, and the next chunk must begin with its LF.
      if (((masks.crs << 1) | cr_copied) != masks.line_ends ||
          !sink.template copyCrLfChunk<Wide>(in, masks.line_ends)) {
        break;
      }
      cr_copied = masks.crs >> (scan::kWideChunkSize - 1);
    }
    sink.endCrLfRun(run_from, in);
    sink.out -= cr_copied;  // the general way drops that CR itself
    block_sink = sink;
    if (!copyWideChunkGenerally(in, block_sink)) return;  // the end of the block
    sink = block_sink;
  }
}

template <typename LineSink>
KAVRO2CSV_AVX2 void TextReader::copyBlockAvx2(LineSink& sink) {
  copyBlockWide<scan::Avx2>(sink);
}

template <typename LineSink>
KAVRO2CSV_AVX512 void TextReader::copyBlockAvx512(LineSink& sink) {
  copyBlockWide<scan::Avx512>(sink);
}

template <typename LineSink>
[[gnu::noinline]] bool TextReader::copyWideChunkGenerally(const char* in, LineSink& sink) {
  return copyChunk(in, sink) && copyChunk(in + scan::kChunkSize, sink);
}

template <typename LineSink>
bool TextReader::copyBytes(const char* from, const char* to, LineSink& sink) {
  for (const char* at = from; at < to; ++at) {
    if (*at == '\r') continue;
    if (*at == '\n') {
      sink.endLine();
    } else if (*at == '\x1a') {
      stopCopyAt(at);
      return false;
    } else {
      *sink.out++ = *at;
    }
  }
  return true;
}

}  // namespace kavro
