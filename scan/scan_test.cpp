// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "scan/avx2.h"
#include "scan/avx512.h"
#include "scan/baseline.h"
#include "scan/scan_path.h"

namespace kavro {
namespace {

// The masks as a byte-by-byte loop computes them.
std::uint32_t expectedAny(const char* bytes, char a, char b, char c) {
  std::uint32_t mask = 0;
  for (unsigned i = 0; i < scan::kChunkSize; ++i) {
    if (bytes[i] == a || bytes[i] == b || bytes[i] == c) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

std::uint32_t expectedControls(const char* bytes) {
  std::uint32_t mask = 0;
  for (unsigned i = 0; i < scan::kChunkSize; ++i) {
    if (static_cast<unsigned char>(bytes[i]) <= scan::kLastControlByte) {
      mask |= std::uint32_t{1} << i;
    }
  }
  return mask;
}

// Every byte value at every place of a chunk, among neighbours that are
// themselves control bytes, high bytes or plain text, and random chunks: the
// path this build scans with finds what a plain loop finds.
TEST(ByteScanTest, FindsWhatAPlainLoopFinds) {
  SCOPED_TRACE(nameOf(ScanPath::kBaseline));
  std::string chunks;
  for (char filler : {'a', '\0', '\x1a', '\x1b', '\x80', '\xff', '\r'}) {
    for (unsigned place = 0; place < scan::kChunkSize; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::string chunk(scan::kChunkSize, filler);
        chunk[place] = static_cast<char>(value);
        chunks += chunk;
      }
    }
  }
  std::mt19937 random(2026);
  for (int i = 0; i < 20000; ++i) {
    for (unsigned j = 0; j < scan::kChunkSize; ++j) {
      chunks += static_cast<char>(random() % 4 == 0 ? "\r\n\x1a\0"[random() % 4] : random());
    }
  }
  for (std::size_t at = 0; at < chunks.size(); at += scan::kChunkSize) {
    const char* bytes = chunks.data() + at;
    scan::Chunk chunk = scan::load(bytes);
    ASSERT_EQ(scan::matchAny(chunk, '\n', '\r', '\x1a'), expectedAny(bytes, '\n', '\r', '\x1a'))
        << "chunk at " << at;
    ASSERT_EQ(scan::matchControlBytes(chunk), expectedControls(bytes)) << "chunk at " << at;
    char copy[scan::kChunkSize];
    scan::store(copy, chunk);
    ASSERT_EQ(std::string(copy, sizeof copy), std::string(bytes, scan::kChunkSize));
  }
}

// What a wide path's copyJoining() writes, as a plain loop writes it: each
// marked byte dropped, and the byte written before it made the joiner.
std::string expectedJoined(char before, const char* bytes, std::uint64_t joins) {
  std::string out(1, before);
  for (unsigned i = 0; i < scan::kWideChunkSize; ++i) {
    if ((joins >> i & 1) != 0) {
      out.back() = ',';
    } else {
      out += bytes[i];
    }
  }
  return out;
}

template <typename Wide>
void checkWidePath(ScanPath path) {
  SCOPED_TRACE(nameOf(path));
  if (!isSupported(path)) {
    std::printf("the %s path is not tested: this processor does not have it\n",
                std::string(nameOf(path)).c_str());
    return;
  }
  std::mt19937_64 random(2026);
  for (int i = 0; i < 20000; ++i) {
    char bytes[scan::kWideChunkSize + scan::kSlack] = {};  // a copy may read past the 64
    std::uint64_t line_ends = 0;
    std::uint64_t crs = 0;
    bool sub = false;
    for (unsigned j = 0; j < scan::kWideChunkSize; ++j) {
      bytes[j] = static_cast<char>(random() % 3 == 0 ? "\r\n\x1a\0"[random() % 4] : random());
      line_ends |= std::uint64_t{bytes[j] == '\n'} << j;
      crs |= std::uint64_t{bytes[j] == '\r'} << j;
      sub = sub || bytes[j] == '\x1a';
    }
    const scan::WideMasks masks = Wide::classify(bytes);
    ASSERT_EQ(masks.line_ends, line_ends) << "chunk " << i;
    ASSERT_EQ(masks.crs, crs) << "chunk " << i;
    ASSERT_EQ(masks.sub, sub) << "chunk " << i;

    // Joins anywhere, the first byte and neighbours among them.
    const std::uint64_t joins = i % 2 == 0 ? line_ends : random() & random();
    char room[4 * scan::kWideChunkSize];
    char* out = room + scan::kWideChunkSize;
    out[-1] = 'x';
    const std::size_t written = Wide::copyJoining(out, bytes, joins, ',');
    ASSERT_EQ(std::string(out - 1, written + 1), expectedJoined('x', bytes, joins))
        << "chunk " << i << ", joins " << joins;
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

// Each wide path this processor has classifies, deposits and joins
// 64 bytes as plain loops do.
TEST(ByteScanTest, WidePathsDoWhatPlainLoopsDo) {
  checkWidePath<scan::Avx512>(ScanPath::kAvx512);
  checkWidePath<scan::Avx2>(ScanPath::kAvx2);
}

}  // namespace
}  // namespace kavro
