#include "convert/entry_assembler.h"

#include <string_view>

namespace kavro {
namespace {

// The smallest piece worth asking the reader for.
constexpr std::size_t kMinimumPiece = 512;

bool endsWithLf(const char* piece, std::size_t length) {
  return length > 0 && piece[length - 1] == '\n';
}

ConvertResult resultOf(ReadStatus status) {
  return status == ReadStatus::kError ? ConvertResult::kReadError : ConvertResult::kDone;
}

}  // namespace

EntryAssembler::EntryAssembler() : record_(kInitialRecordSize) {}

void EntryAssembler::reserveBehind(std::size_t used) {
  if (record_.size() - used < kMinimumPiece) record_.resize(record_.size() * 2);
}

ReadStatus EntryAssembler::appendColumn(TextReader& book, std::size_t& used) {
  std::size_t end = used;
  for (;;) {
    reserveBehind(end);
    std::size_t capacity = record_.size() - end;
    LineRead piece = book.readLine(record_.data() + end, capacity);
    if (piece.status == ReadStatus::kError) return ReadStatus::kError;
    if (piece.status == ReadStatus::kEnd) {
      if (end == used) return ReadStatus::kEnd;
      break;  // the line ran to the end of the input
    }
    end += piece.length;
    // A piece that stopped short of the capacity without an LF is the last.
    if (endsWithLf(record_.data() + end - piece.length, piece.length) ||
        piece.length < capacity - 1) {
      break;
    }
  }
  end -= 1;  // the line's last byte: its LF, unless the input ended first
  if (end == used) record_[end++] = ' ';
  record_[end++] = ',';
  used = end;
  return ReadStatus::kLine;
}

ReadStatus EntryAssembler::writeLastColumn(TextReader& book, TextWriter& csv,
                                           std::size_t used) {
  reserveBehind(used);
  LineRead piece = book.readLine(record_.data() + used, record_.size() - used);
  if (piece.status != ReadStatus::kLine) return piece.status;
  // The entry is whole: from here on the line streams straight through.
  csv.write(std::string_view(record_.data(), used + piece.length));
  while (!endsWithLf(record_.data(), used + piece.length)) {
    used = 0;
    piece = book.readLine(record_.data(), record_.size());
    if (piece.status == ReadStatus::kError) return ReadStatus::kError;
    if (piece.status == ReadStatus::kEnd) break;
    csv.write(std::string_view(record_.data(), piece.length));
  }
  return ReadStatus::kLine;
}

ConvertResult EntryAssembler::convertEntries(TextReader& book, TextWriter& csv) {
  for (;;) {
    std::size_t used = 0;
    ReadStatus status = appendColumn(book, used);
    if (status == ReadStatus::kLine) status = appendColumn(book, used);
    if (status == ReadStatus::kLine) status = writeLastColumn(book, csv, used);
    if (status != ReadStatus::kLine) return resultOf(status);
    if (csv.failed()) return ConvertResult::kWriteError;
  }
}

}  // namespace kavro
