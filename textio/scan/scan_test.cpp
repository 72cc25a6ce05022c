#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "textio/byte_scan.h"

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
  SCOPED_TRACE(scan::kPathName);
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

}  // namespace
}  // namespace kavro
