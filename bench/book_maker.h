// SPDX-License-Identifier: MIT
// A deterministic, realistic address book for the benchmarks: Shift-JIS
// names and addresses, phone numbers, three CR LF lines per entry, no empty
// line (so that a plain tr | paste | sed pipeline gives the same CSV). The
// same entries on every machine. BookMaker makes the same entries in the
// other shapes that bench/run.sh times, each taking other ways through the
// loops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace kavro::bench {

inline constexpr std::string_view kFamilyNames[] = {
    "\x8eR\x93"
    "c",                 // 山田
    "\x8d\xb2\x93\xa1",  // 佐藤
    "\x97\xe9\x96\xd8",  // 鈴木
    "\x8d\x82\x8b\xb4",  // 高橋
    "\x93"
    "c\x92\x86",         // 田中
    "\x88\xc9\x93\xa1",  // 伊藤
    "\x93n\x95\xd3",     // 渡辺
    "\x92\x86\x91\xba",  // 中村
    "\x8f\xac\x97\xd1",  // 小林
    "\x89\xc1\x93\xa1",  // 加藤
    "\x8bg\x93"
    "c",           // 吉田
    "\x8eR\x96{",  // 山本
};
inline constexpr std::string_view kGivenNames[] = {
    "\x91\xbe\x98Y",     // 太郎
    "\x89\xd4\x8eq",     // 花子
    "\x88\xea\x98Y",     // 一郎
    "\x94\xfc\x8d\xe7",  // 美咲
    "\x8c\x92\x91\xbe",  // 健太
    "\x97z\x8eq",        // 陽子
    "\x91\xe5\x95\xe3",  // 大輔
    "\x97R\x94\xfc",     // 由美
    "\xe3\xc4",          // 翔
    "\x8c"
    "b\x8eq",            // 恵子
    "\x90\xbd",          // 誠
    "\x96\xbe\x94\xfc",  // 明美
};
inline constexpr std::string_view kTowns[] = {
    // 東京都千代田区丸の内
    "\x93\x8c\x8b\x9e\x93s\x90\xe7\x91\xe3\x93"
    "c\x8b\xe6\x8a\xdb\x82\xcc\x93\xe0",
    // 大阪府大阪市北区梅田
    "\x91\xe5\x8d\xe3\x95{\x91\xe5\x8d\xe3\x8es\x96k\x8b\xe6\x94~\x93"
    "c",
    // 愛知県名古屋市中区栄
    "\x88\xa4\x92m\x8c\xa7\x96\xbc\x8c\xc3\x89\xae\x8es\x92\x86\x8b\xe6\x89h",
    // 北海道札幌市中央区大通西
    "\x96k\x8a"
    "C\x93\xb9\x8e"
    "D\x96y\x8es\x92\x86\x89\x9b\x8b\xe6\x91\xe5\x92\xca\x90\xbc",
    // 福岡県福岡市博多区博多駅前
    "\x95\x9f\x89\xaa\x8c\xa7\x95\x9f\x89\xaa\x8es\x94\x8e\x91\xbd\x8b\xe6\x94\x8e\x91\xbd"
    "\x89w\x91O",
    // 神奈川県横浜市西区みなとみらい
    "\x90_\x93\xde\x90\xec\x8c\xa7\x89\xa1\x95l\x8es\x90\xbc\x8b\xe6\x82\xdd\x82\xc8\x82\xc6"
    "\x82\xdd\x82\xe7\x82\xa2",
    // 京都府京都市下京区烏丸通
    "\x8b\x9e\x93s\x95{\x8b\x9e\x93s\x8es\x89\xba\x8b\x9e\x8b\xe6\x89G\x8a\xdb\x92\xca",
    // 宮城県仙台市青葉区一番町
    "\x8b{\x8f\xe9\x8c\xa7\x90\xe5\x91\xe4\x8es\x90\xc2\x97t\x8b\xe6\x88\xea\x94\xd4\x92\xac",
    // 広島県広島市中区紙屋町
    "\x8dL\x93\x87\x8c\xa7\x8dL\x93\x87\x8es\x92\x86\x8b\xe6\x8e\x86\x89\xae\x92\xac",
    // 沖縄県那覇市久茂地
    "\x89\xab\x93\xea\x8c\xa7\x93\xdf\x94"
    "e\x8es\x8bv\x96\xce\x92n",
};
inline constexpr std::string_view kBuildings[] = {
    "",
    "\x81@\x83R\x81[\x83|\x8eR\x93"
    "c101\x8d\x86",  // 　コーポ山田101号
    "\x81@\x83O\x83\x89\x83\x93\x83h\x83\x81\x83]\x83\x93"
    "302",  // 　グランドメゾン302
    "\x81@\x83T\x83\x93\x83n\x83"
    "C\x83"
    "c2\x8aK",  // 　サンハイツ2階
    "\x81@\x91\xe6\x88\xea\x83r\x83\x8b"
    "5F",  // 　第一ビル5F
};
inline constexpr std::string_view kWideSpace = "\x81@";  // 　

// xorshift64*: the same book on every machine.
class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }
  unsigned below(unsigned limit) { return static_cast<unsigned>(next() % limit); }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

inline void appendEntry(Random& random, std::string& out) {
  out += random.pick(kFamilyNames);
  out += kWideSpace;
  out += random.pick(kGivenNames);
  out += "\r\n";
  out += random.pick(kTowns);
  out += std::to_string(1 + random.below(9)) + "-" + std::to_string(1 + random.below(30)) + "-" +
         std::to_string(1 + random.below(20));
  out += random.pick(kBuildings);
  out += "\r\n0";
  out += std::to_string(3 + random.below(7)) + "-" + std::to_string(1000 + random.below(9000)) +
         "-" + std::to_string(1000 + random.below(9000));
  out += "\r\n";
}

// The entries in order until `size` bytes are reached: the book ends at the
// first whole entry that reaches it.
inline std::string makeBook(std::size_t size) {
  Random random;
  std::string book;
  while (book.size() < size) appendEntry(random, book);
  return book;
}

// The shapes of book that bench/run.sh times, by the name it gives them.
enum class BookShape {
  kShortLines,  // "short": the entries as they are, short CR LF lines
  kLongLines,   // "long": every line some 2 KB, its text repeated
  kLoneLfs,     // "lf": every line end an LF alone
  kHalfEmpty,   // "half-empty": every other line empty
  kHugeLines,   // "huge": lines of a tenth of the book each
};

inline std::optional<BookShape> bookShapeNamed(std::string_view name) {
  if (name == "short") return BookShape::kShortLines;
  if (name == "long") return BookShape::kLongLines;
  if (name == "lf") return BookShape::kLoneLfs;
  if (name == "half-empty") return BookShape::kHalfEmpty;
  if (name == "huge") return BookShape::kHugeLines;
  return std::nullopt;
}

// A book of `size` bytes or a little more, in `shape`, handed out piece by
// piece so that no more than a piece is held at once. It ends at the first
// line end that reaches `size` (an entry's for the entries' shapes).
class BookMaker {
 public:
  static constexpr std::size_t kPieceSize = 1 << 20;

  BookMaker(BookShape shape, std::uint64_t size) : shape_(shape), size_(size) {}

  // The next piece, in `piece` (emptied first); false when the book is done.
  bool next(std::string& piece) {
    piece.clear();
    // A huge line is made a piece at a time: the book goes on to its end.
    while (piece.size() < kPieceSize && (made_ + piece.size() < size_ || line_made_ != 0)) {
      appendSome(piece);
    }
    made_ += piece.size();
    return !piece.empty();
  }

 private:
  void appendSome(std::string& out) {
    if (shape_ == BookShape::kHugeLines) return appendHugeLinePart(out);
    entry_.clear();
    appendEntry(random_, entry_);
    for (std::size_t at = 0; at < entry_.size();) {
      const std::size_t end = entry_.find("\r\n", at);
      appendLine(std::string_view(entry_).substr(at, end - at), out);
      at = end + 2;
    }
  }

  void appendLine(std::string_view line, std::string& out) {
    switch (shape_) {
      case BookShape::kLongLines:
        for (std::size_t from = out.size(); out.size() - from < 2000;) out += line;
        out += "\r\n";
        break;
      case BookShape::kLoneLfs:
        out += line;
        out += '\n';
        break;
      case BookShape::kHalfEmpty:
        if (lines_ % 2 == 0) out += line;
        out += "\r\n";
        break;
      default:
        out += line;
        out += "\r\n";
        break;
    }
    ++lines_;
  }

  // Up to a piece of the current huge line, and its line end where it ends.
  void appendHugeLinePart(std::string& out) {
    const std::uint64_t line_size = std::max<std::uint64_t>(size_ / 10, 1);
    while (line_made_ < line_size && out.size() < kPieceSize) {
      const std::string_view text = random_.pick(kTowns);
      out += text;
      line_made_ += text.size();
    }
    if (line_made_ >= line_size) {
      out += "\r\n";
      line_made_ = 0;
    }
  }

  BookShape shape_;
  std::uint64_t size_;
  std::uint64_t made_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t line_made_ = 0;
  Random random_;
  std::string entry_;
};

}  // namespace kavro::bench
