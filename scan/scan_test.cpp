// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "scan/kernels.h"
#include "scan/scan_path_testing.h"

namespace kavro {
namespace {

// The bytes a narrow or wide kernel is given to look for: the ones the
// translation asks for, and others, so that nothing of them is built in.
struct Wanted {
  char a, b, c;
};
constexpr Wanted kWanted[] = {{'\n', '\r', '\x1a'}, {',', '\0', '\xff'}, {'a', 'a', '\x80'}};

// Chunks of every byte value at every place, among neighbours that are
// themselves control bytes, high bytes or plain text, then random chunks
// rich in the bytes that kWanted names.
std::string testChunks(unsigned chunk_size) {
  std::string chunks;
  for (char filler : {'a', '\0', '\x1a', '\x1b', '\x7f', '\x80', '\xff', '\r'}) {
    for (unsigned place = 0; place < chunk_size; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::string chunk(chunk_size, filler);
        chunk[place] = static_cast<char>(value);
        chunks += chunk;
      }
    }
  }
  std::mt19937 random(2026);
  const char kRich[] = "\r\n\x1a\0,\xff\x80\x7f";
  for (int i = 0; i < 20000; ++i) {
    for (unsigned j = 0; j < chunk_size; ++j) {
      chunks += static_cast<char>(random() % 3 == 0 ? kRich[random() % 8] : random());
    }
  }
  return chunks;
}

// Bit i set for each of the `size` bytes that `matches`.
template <typename Match>
std::uint64_t plainMask(const char* bytes, unsigned size, Match matches) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < size; ++i) {
    if (matches(bytes[i])) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

template <typename Kernels>
void checkNarrowKernels() {
  const std::string chunks = testChunks(scan::kChunkSize);
  for (std::size_t at = 0; at < chunks.size(); at += scan::kChunkSize) {
    const char* bytes = chunks.data() + at;
    const auto chunk = Kernels::load(bytes);
    for (const Wanted& w : kWanted) {
      ASSERT_EQ(Kernels::matchAny(chunk, w.a, w.b, w.c),
                plainMask(bytes, scan::kChunkSize,
                          [&](char byte) { return byte == w.a || byte == w.b || byte == w.c; }))
          << "chunk at " << at << ", looking for " << int{w.a} << " " << int{w.b} << " "
          << int{w.c};
    }
    char copy[scan::kChunkSize];
    Kernels::store(copy, chunk);
    ASSERT_EQ(std::string(copy, sizeof copy), std::string(bytes, scan::kChunkSize));
  }
}

// Every path's narrow kernels (for a wide path, those it leaves other
// chunks to) find and copy what plain loops find and copy.
TEST(ByteScanTest, NarrowKernelsDoWhatPlainLoopsDo) {
  forEachPath([](ScanPath path) {
    scan::withNarrowKernels(path, [](auto kernels) { checkNarrowKernels<decltype(kernels)>(); });
  });
}

// What a wide path's copyJoining() writes, as a plain loop writes it: each
// byte marked in `joins` dropped, and the byte written before it made the
// joiner; each byte marked in `pads` made the joiner, and the byte before it
// the pad.
std::string expectedJoined(char before, const char* bytes, std::uint64_t joins, std::uint64_t pads,
                           char joiner, char pad) {
  std::string out(1, before);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if ((joins >> i & 1) != 0) {
      out.back() = joiner;
    } else if ((pads >> i & 1) != 0) {
      out.back() = pad;
      out += joiner;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// What copyEditing() writes, as a plain loop writes it: as
// expectedJoined() for the marks not in `lone`; a lone mark made the joiner,
// with the pad before it if padded; before a lone byte not marked, `before`.
std::string expectedEdited(char before_out, const char* bytes, std::uint64_t marks,
                           std::uint64_t pads, std::uint64_t lone, const scan::JoinBytes& with) {
  std::string out(1, before_out);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    const bool marked = (marks >> i & 1) != 0;
    const bool padded = (pads >> i & 1) != 0;
    if ((lone >> i & 1) != 0) {
      if (padded) out += with.pad;
      out += marked ? with.joiner : with.before;
      if (!marked) out += bytes[i];
    } else if (marked) {
      out.back() = padded ? with.pad : with.joiner;
      if (padded) out += with.joiner;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// copyEditing() on a chunk with `marks`, `pads`, `lone` and `kept` put in
// place: the marked byte on each, and nowhere else, the byte before each
// that is not lone.
template <typename Wide, scan::JoinBytes kBytes, bool kJoinEvery>
void checkEditing(const char* bytes, std::uint64_t marks, std::uint64_t pads, std::uint64_t lone,
                  std::uint64_t kept) {
  char edited[scan::kWideChunkSize + scan::kSlack];
  std::memcpy(edited, bytes, sizeof edited);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if (edited[i] == kBytes.marked) edited[i] = 'y';
  }
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if (((marks | lone | kept) >> i & 1) == 0) continue;
    edited[i] = kBytes.marked;
    if (i > 0 && (lone >> i & 1) == 0) edited[i - 1] = kBytes.before;
    if (i > 0 && (lone >> i & 1) != 0 && edited[i - 1] == kBytes.before) edited[i - 1] = 'x';
  }
  char room[4 * scan::kWideChunkSize];
  char* out = room + scan::kWideChunkSize;
  out[-1] = kBytes.before;
  const char* end =
      Wide::template copyEditing<kBytes, kJoinEvery>(out, edited, marks, pads, lone, kept);
  ASSERT_EQ(std::string(static_cast<const char*>(out - 1), end),
            expectedEdited(kBytes.before, edited, marks, pads, lone, kBytes))
      << "marks " << marks << ", pads " << pads << ", lone " << lone << ", kept " << kept
      << (kJoinEvery ? ", every mark joined on the way" : "");
}

template <typename Wide>
void checkWideKernels() {
  const std::string chunks = testChunks(scan::kWideChunkSize);
  std::mt19937_64 random(2026);
  for (std::size_t at = 0; at < chunks.size(); at += scan::kWideChunkSize) {
    char bytes[scan::kWideChunkSize + scan::kSlack] = {};  // a copy may read past the 64
    chunks.copy(bytes, scan::kWideChunkSize, at);
    for (const Wanted& w : kWanted) {
      const scan::WideMasks masks = Wide::classify(bytes, w.a, w.b, w.c);
      ASSERT_EQ(masks.first, plainMask(bytes, 64, [&](char byte) { return byte == w.a; }))
          << "chunk at " << at;
      ASSERT_EQ(masks.second, plainMask(bytes, 64, [&](char byte) { return byte == w.b; }))
          << "chunk at " << at;
      ASSERT_EQ(masks.any_third, plainMask(bytes, 64, [&](char byte) { return byte == w.c; }) != 0)
          << "chunk at " << at;
    }

    // Joins and pads where CR LFs would put them: marks anywhere but next to
    // each other, the first byte among them, each on an LF after a CR.
    for (int round = 0; round < 3; ++round) {
      std::uint64_t marks =
          round == 0 ? plainMask(bytes, 64, [](char b) { return b == '\n'; }) : random() & random();
      if (round == 2) marks |= 1;
      marks &= ~(marks << 1);
      std::uint64_t pads = round == 0 ? 0 : marks & random();
      const std::uint64_t joins = marks & ~pads;  // the marks not padded
      char marked[scan::kWideChunkSize + scan::kSlack];
      std::memcpy(marked, bytes, sizeof marked);
      for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
        if ((marks >> i & 1) == 0) continue;
        marked[i] = '\n';
        if (i > 0) marked[i - 1] = '\r';
      }

      char room[4 * scan::kWideChunkSize];
      char* out = room + scan::kWideChunkSize;
      out[-1] = '\r';
      const char joiner = at % 3 == 0 ? ',' : ';';
      const char* end = at % 3 == 0
                            ? Wide::template copyJoining<scan::JoinBytes{'\n', '\r', ',', ' '}>(
                                  out, marked, marks, pads)
                            : Wide::template copyJoining<scan::JoinBytes{'\n', '\r', ';', '-'}>(
                                  out, marked, marks, pads);
      ASSERT_EQ(std::string(static_cast<const char*>(out - 1), end),
                expectedJoined('\r', marked, joins, pads, joiner, at % 3 == 0 ? ' ' : '-'))
          << "chunk at " << at << ", joins " << joins << ", pads " << pads;
    }
  }
  // Edits where CR LFs and LFs alone would put them: points anywhere, the
  // first byte among them, those with a CR before them never next to
  // another, some of them kept; of the lone ones, some marked and padded,
  // the others inserted before.
  char bytes[scan::kWideChunkSize + scan::kSlack] = {};
  for (int round = 0; round < 3000; ++round) {
    chunks.copy(bytes, scan::kWideChunkSize, round * scan::kWideChunkSize % chunks.size());
    std::uint64_t points = random() & (round % 3 == 0 ? ~0ull : random());
    if (round % 5 == 0) points |= 1;
    const std::uint64_t lone = points & (round % 4 == 0 ? ~0ull : random());
    const std::uint64_t after_cr = points & ~lone & ~(points << 1);
    const std::uint64_t kept = after_cr & (round % 3 == 1 ? 0 : random());
    const std::uint64_t marks = (after_cr & ~kept) | (lone & (round % 7 == 0 ? 0 : random()));
    const std::uint64_t pads = marks & (round % 2 == 0 ? 0 : random());
    if (round % 2 == 0) {
      checkEditing<Wide, scan::JoinBytes{'\n', '\r', ',', ' '}, true>(bytes, marks, pads, lone,
                                                                      kept);
      checkEditing<Wide, scan::JoinBytes{'\n', '\r', ',', ' '}, false>(bytes, marks, pads, lone,
                                                                       kept);
    } else {
      checkEditing<Wide, scan::JoinBytes{'\n', '\r', ';', '-'}, true>(bytes, marks, pads, lone,
                                                                      kept);
      checkEditing<Wide, scan::JoinBytes{'\n', '\r', ';', '-'}, false>(bytes, marks, pads, lone,
                                                                       kept);
    }
  }
  // The bits of a pattern go, in order, to where the mask's bits are.
  for (std::uint64_t mask : {0ull, ~0ull, 0x8000000000000001ull, 0x00f0f0f00000ff01ull}) {
    std::uint64_t expected = 0;
    unsigned taken = 0;
    for (unsigned bit = 0; bit < 64; ++bit) {
      if ((mask >> bit & 1) != 0) expected |= (0x5555555555555555ull >> taken++ & 1) << bit;
    }
    ASSERT_EQ(Wide::deposit(0x5555555555555555ull, mask), expected) << mask;
  }
}

// Each wide path this processor has classifies, deposits, joins and edits
// 64 bytes as plain loops do.
TEST(ByteScanTest, WideKernelsDoWhatPlainLoopsDo) {
  forEachPath([](ScanPath path) {
#if KAVRO2CSV_SCAN_WIDE
    if (path == ScanPath::kAvx2) checkWideKernels<scan::avx2::Kernels>();
    if (path == ScanPath::kAvx512) checkWideKernels<scan::avx512::Kernels>();
#else
    (void)path;
#endif
  });
}

}  // namespace
}  // namespace kavro
