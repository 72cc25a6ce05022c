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

// What copyPairs() writes, as a plain loop writes it: each point in
// `merged` made what its pair becomes, the byte written before it dropped;
// each in `split` made what its point becomes, the byte before it what that
// becomes.
std::string expectedPairs(char before_out, const char* bytes, std::uint64_t merged,
                          std::uint64_t split, const scan::PairEdit& edit) {
  std::string out(1, before_out);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if ((merged >> i & 1) != 0) {
      out.back() = edit.point_becomes;
    } else if ((split >> i & 1) != 0) {
      out.back() = edit.before_becomes;
      out += edit.point_becomes;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// What copyEditing() writes, as a plain loop writes it: each point's kind's
// bytes in place of it (alone) or of it and the byte written before it, as
// many as its move says; every other byte as it stands, or, replaced on the
// way, as `becomes`.
std::string expectedEdited(char before_out, const char* bytes, const scan::PointsOfChunk& chunk,
                           const scan::PointEdits& edits, bool replace_every) {
  std::string out(1, before_out);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if ((chunk.points >> i & 1) == 0) {
      out += replace_every && bytes[i] == edits.every ? edits.becomes : bytes[i];
      continue;
    }
    const bool alone = (chunk.alone >> i & 1) != 0;
    const unsigned kind = (alone ? scan::kAlone : 0) | (chunk.kind_2 >> i & 1) << 1 |
                          static_cast<unsigned>(chunk.kind_1 >> i & 1);
    const scan::PointEdit& edit = edits.of_kind[kind];
    if (alone) {
      out += edit.first;
      if (edit.move == 1) out += edit.second;
    } else {
      out.back() = edit.first;
      if (edit.move == 0) out += edit.second;
    }
  }
  return out;
}

// Edits of each kind: a pair becomes one byte or two, a point alone one or
// two, each of its own bytes.
constexpr scan::PointEdits kSomeEdits{{{'a', 'A', -1},
                                       {'b', 'B', 0},
                                       {'c', 'C', -1},
                                       {'d', 'D', 0},
                                       {'e', 'E', 0},
                                       {'f', 'F', 1},
                                       {'g', 'G', 0},
                                       {'h', 'H', 1}},
                                      '\n',
                                      ';'};
constexpr scan::PointEdits kOtherEdits{{{'\r', '\n', 0},
                                        {'-', ',', 0},
                                        {',', ',', -1},
                                        {' ', ',', 0},
                                        {'\r', '\n', 1},
                                        {'+', '+', 0},
                                        {',', ',', 0},
                                        {' ', ',', 1}},
                                       '\n',
                                       ','};

template <typename Wide, scan::PointEdits kEdits, bool kReplaceEvery>
void checkEditing(const char* bytes, const scan::PointsOfChunk& chunk) {
  char room[4 * scan::kWideChunkSize];
  char* out = room + scan::kWideChunkSize;
  out[-1] = '<';
  const char* end = Wide::template copyEditing<kEdits, kReplaceEvery>(out, bytes, chunk);
  ASSERT_EQ(std::string(static_cast<const char*>(out - 1), end),
            expectedEdited('<', bytes, chunk, kEdits, kReplaceEvery))
      << "points " << chunk.points << ", alone " << chunk.alone << ", kinds " << chunk.kind_2 << " "
      << chunk.kind_1 << (kReplaceEvery ? ", replacing on the way" : "");
}

// Of the kernels that have copyAlone(), that it writes what copyEditing()
// would, for points alone of the kinds kKinds holds, each kEdits.every.
template <typename Wide, scan::PointEdits kEdits, unsigned kKinds>
void checkAlone(const char* chunk_bytes, std::uint64_t points, std::uint64_t kind_2,
                std::uint64_t kind_1) {
  if constexpr (requires { &Wide::template copyAlone<kEdits, kKinds>; }) {
    char bytes[scan::kWideChunkSize + scan::kSlack];
    std::memcpy(bytes, chunk_bytes, sizeof bytes);
    for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
      if ((points >> i & 1) != 0) bytes[i] = kEdits.every;
    }
    // Points of a kind outside kKinds made ones of a kind inside it.
    for (unsigned kind = scan::kAlone; kind < 8; ++kind) {
      if ((kKinds >> kind & 1) != 0) continue;
      const std::uint64_t of_kind = scan::pointsOfKind({points, points, kind_2, kind_1}, kind);
      const unsigned other = static_cast<unsigned>(std::countr_zero(kKinds));
      kind_2 = (kind_2 & ~of_kind) | ((other & 2) != 0 ? of_kind : 0);
      kind_1 = (kind_1 & ~of_kind) | ((other & 1) != 0 ? of_kind : 0);
    }
    const scan::PointsOfChunk chunk{points, points, kind_2, kind_1};
    char room[4 * scan::kWideChunkSize];
    char* out = room + scan::kWideChunkSize;
    out[-1] = '<';
    const char* end = Wide::template copyAlone<kEdits, kKinds>(out, bytes, chunk);
    ASSERT_EQ(std::string(static_cast<const char*>(out - 1), end),
              expectedEdited('<', bytes, chunk, kEdits, false))
        << "points " << points << ", kinds " << kind_2 << " " << kind_1 << " of " << kKinds;
  }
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

    char copied[scan::kWideChunkSize + scan::kSlack];
    ASSERT_EQ(Wide::copy(copied, bytes), copied + scan::kWideChunkSize);
    ASSERT_EQ(std::string(copied, scan::kWideChunkSize), std::string(bytes, scan::kWideChunkSize))
        << "chunk at " << at;

    // Pairs merged and split where CR LFs would put them: points anywhere
    // but next to each other, the first byte among them, each on an LF after
    // a CR.
    for (int round = 0; round < 3; ++round) {
      std::uint64_t points =
          round == 0 ? plainMask(bytes, 64, [](char b) { return b == '\n'; }) : random() & random();
      if (round == 2) points |= 1;
      points &= ~(points << 1);
      const std::uint64_t split = round == 0 ? 0 : points & random();
      const std::uint64_t merged = points & ~split & (round == 1 ? random() : ~0ull);
      char paired[scan::kWideChunkSize + scan::kSlack];
      std::memcpy(paired, bytes, sizeof paired);
      for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
        if ((points >> i & 1) == 0) continue;
        paired[i] = '\n';
        if (i > 0) paired[i - 1] = '\r';
      }

      char room[4 * scan::kWideChunkSize];
      char* out = room + scan::kWideChunkSize;
      out[-1] = '\r';
      constexpr scan::PairEdit kCommas{'\r', '\n', ',', ' '};
      constexpr scan::PairEdit kOthers{'\r', '\n', ';', '-'};
      const char* end = at % 3 == 0 ? Wide::template copyPairs<kCommas>(out, paired, merged, split)
                                    : Wide::template copyPairs<kOthers>(out, paired, merged, split);
      ASSERT_EQ(std::string(static_cast<const char*>(out - 1), end),
                expectedPairs('\r', paired, merged, split, at % 3 == 0 ? kCommas : kOthers))
          << "chunk at " << at << ", merged " << merged << ", split " << split;
    }
  }
  // Point edits of every kind: points anywhere, the first byte among them,
  // those not alone never right after another point; some bytes that are
  // replaced on the way among the others.
  char bytes[scan::kWideChunkSize + scan::kSlack] = {};
  for (int round = 0; round < 3000; ++round) {
    chunks.copy(bytes, scan::kWideChunkSize, round * scan::kWideChunkSize % chunks.size());
    for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
      if (random() % 5 == 0) bytes[i] = '\n';
    }
    std::uint64_t points = random() & (round % 3 == 0 ? ~0ull : random());
    if (round % 5 == 0) points |= 1;
    const std::uint64_t alone = points & (round % 4 == 0 ? ~0ull : random());
    points &= alone | ~(points << 1);
    const scan::PointsOfChunk chunk{points, alone, points & random(), points & random()};
    checkEditing<Wide, kSomeEdits, true>(bytes, chunk);
    checkEditing<Wide, kSomeEdits, false>(bytes, chunk);
    checkEditing<Wide, kOtherEdits, true>(bytes, chunk);
    checkEditing<Wide, kOtherEdits, false>(bytes, chunk);
    // All points alone, of every alone kind, or of some: none of which
    // grows, one byte put before all that do, or several; many, or at most
    // one in each half of the chunk.
    const std::uint64_t kind_2 = random(), kind_1 = random();
    const auto one_or_none = [&](unsigned from) {
      return random() % 3 == 0 ? 0 : std::uint64_t{1} << (from + random() % 32);
    };
    for (const std::uint64_t all_alone : {points, one_or_none(0) | one_or_none(32)}) {
      checkAlone<Wide, kSomeEdits, 0xf0>(bytes, all_alone, kind_2, kind_1);
      checkAlone<Wide, kSomeEdits, 0x50>(bytes, all_alone, kind_2, kind_1);
      checkAlone<Wide, kSomeEdits, 0x20>(bytes, all_alone, kind_2, kind_1);
      checkAlone<Wide, kOtherEdits, 0xf0>(bytes, all_alone, kind_2, kind_1);
      checkAlone<Wide, kOtherEdits, 0xd0>(bytes, all_alone, kind_2, kind_1);
      checkAlone<Wide, kOtherEdits, 0x50>(bytes, all_alone, kind_2, kind_1);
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

// Each wide path this processor has classifies, deposits, copies and edits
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
