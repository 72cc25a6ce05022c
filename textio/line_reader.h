// SPDX-License-Identifier: MIT
// LineReader: the console's lines, from a ByteSource that it borrows
// (standard input, memory in tests): names, the rest of a line, and Enter.
//
// A name is translated as all DOS text is (textio/block_translator.h:
// translateLine): CR dropped, a Ctrl-Z ends the text, LF ends the line. It is
// read to its line end and nothing past it, so that what follows stays in the
// source for others (the book, when standard input is the book), and it is
// too long as soon as its byte too many arrives. The source is read in pieces
// no larger than it can give without taking bytes of the next line
// (ByteSource::lineSafeReadSize(): a byte at a time, or a Windows console's
// line).
//
// Once the source has reported the end of its input (or an error), nothing
// more is asked of it: at a terminal the end is final, and another read
// would wait for another key. The reader needs no memory beyond itself, so
// that it can still wait for Enter when memory has run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/byte_stream.h"
#include "scan/common.h"
#include "scan/scan_path.h"

namespace kavro {

enum class NameStatus { kName, kEnd, kTooLong, kError };

struct NameRead {
  NameStatus status = NameStatus::kEnd;
  std::size_t length = 0;
};

class LineReader {
 public:
  // The most raw bytes held at once: a console's few names need no more.
  static constexpr std::size_t kBlockSize = 256;

  // A reader over `source`, which must outlive it and is read from where it
  // stands; `path`, which this processor must have, scans names.
  explicit LineReader(ByteSource& source, ScanPath path = pickScanPath());
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads one name: translated bytes up to an LF or the end of input; the LF
  // is consumed, not stored, and a NUL follows the name. A name that does not
  // fit in capacity - 1 bytes is reported kTooLong as soon as its first byte
  // too many arrives, and the rest of its line is not read; with a capacity
  // of 0, every line is too long, one byte read at a time. kEnd leaves
  // `buffer` untouched; after kError every read reports it again.
  [[nodiscard]] NameRead readName(char* buffer, std::size_t capacity);

  // Drops what the source still holds of the line it last gave bytes of,
  // raw, past a Ctrl-Z too, up to and including its LF: typed at a terminal,
  // it would be read next by whatever reads there after the tool (the rest
  // of a name too long, or what followed a Ctrl-Z). Reads nothing when that
  // line has ended, or once the source has reported its end.
  void dropRestOfLine();

  // Waits for Enter: reads the source raw up to and including the next LF,
  // or until its input ends. Reads nothing once the source has reported its
  // end.
  void waitForEnter();

 private:
  enum class ReadStatus {
    kLine,   // bytes were delivered
    kEnd,    // the text had ended before any byte of this read
    kError,  // a read error occurred; nothing more will be delivered
  };
  // A run of translated text from one line. `text` holds no CR and no LF;
  // `ends_line` says that the line's LF came right after it. With kLine, the
  // text is not empty or the line ends.
  struct LinePiece {
    ReadStatus status = ReadStatus::kEnd;
    std::string_view text;
    bool ends_line = false;
  };
  // The most text of a name that nextPiece() is asked for at once.
  static constexpr std::size_t kNamePieceSize = 256;

  // The next piece of the current line, put in `text`: at most `max_bytes`
  // bytes of text, and its line end only if fewer raw bytes than that came
  // before it; `text` has room for `max_bytes` plus scan::kSlack.
  LinePiece nextPiece(char* text, std::size_t max_bytes);
  // Reads the next raw piece from the source; false when its input has ended
  // (or failed) or the text has (a Ctrl-Z).
  bool refill();
  // Ends the text at raw position `at` of the block, as a Ctrl-Z there does.
  void endTextAt(std::size_t at);

  ByteSource& source_;
  ScanPath path_;
  std::size_t read_size_;                           // the most asked of the source at once
  char block_[kBlockSize + 1 + scan::kSlack] = {};  // raw bytes, a Ctrl-Z sentinel at end_;
                                                    // zeroed, so that no scan loads unwritten bytes
  std::size_t pos_ = 0;                             // the next raw byte to translate
  std::size_t end_ = 0;
  bool mid_line_ = false;      // the last raw byte taken from the source was no LF
  bool text_ended_ = false;    // no more names: the source's end, a Ctrl-Z or an error
  bool source_ended_ = false;  // the source itself reported its end or an error
  bool failed_ = false;
};

}  // namespace kavro
