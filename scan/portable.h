// SPDX-License-Identifier: MIT
// The portable scanning path, in plain C++ for every processor: a chunk is
// four 64-bit words, and each word is tested eight bytes at a time with
// whole-word arithmetic that carries nothing from one byte to the next. It
// uses no vector instructions of its own; the compiler may use those of the
// build's baseline.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "scan/common.h"

namespace kavro::scan::portable {

inline constexpr unsigned kWords = kChunkSize / 8;

inline std::uint64_t fromMemoryOrder(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return word;
  } else {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((word >> (8 * i)) & 0xff);
    return swapped;
  }
}

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kLowSeven = 0x7f * kEveryByte;

// The high bit of each byte of `word` that is zero.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  return ~(((word & kLowSeven) + kLowSeven) | word | kLowSeven);
}

// Bit i set for each byte i whose high bit is set in `marks`.
inline std::uint32_t packMarks(std::uint64_t marks) {
  return static_cast<std::uint32_t>(((marks >> 7) * 0x0102040810204080) >> 56);
}

struct Kernels {
  // Byte i of the chunk is byte i % 8 of word i / 8, counted from the low
  // end whatever the machine's byte order.
  struct Chunk {
    std::uint64_t words[kWords];
  };

  static Chunk load(const char* bytes) {
    Chunk chunk;
    std::memcpy(chunk.words, bytes, sizeof chunk.words);
    for (std::uint64_t& word : chunk.words) word = fromMemoryOrder(word);
    return chunk;
  }

  static void store(char* bytes, const Chunk& chunk) {
    Chunk raw = chunk;
    for (std::uint64_t& word : raw.words) word = fromMemoryOrder(word);  // its own inverse
    std::memcpy(bytes, raw.words, sizeof raw.words);
  }

  // The bytes equal to `a`, `b` or `c`.
  static std::uint32_t matchAny(const Chunk& chunk, char a, char b, char c) {
    const std::uint64_t first = static_cast<unsigned char>(a) * kEveryByte;
    const std::uint64_t second = static_cast<unsigned char>(b) * kEveryByte;
    const std::uint64_t third = static_cast<unsigned char>(c) * kEveryByte;
    std::uint32_t mask = 0;
    for (unsigned i = 0; i < kWords; ++i) {
      const std::uint64_t word = chunk.words[i];
      const std::uint64_t marks =
          zeroBytes(word ^ first) | zeroBytes(word ^ second) | zeroBytes(word ^ third);
      mask |= packMarks(marks) << (8 * i);
    }
    return mask;
  }
};

}  // namespace kavro::scan::portable
