// SPDX-License-Identifier: MIT
// What every scanning path shares: the chunk, the slack it needs, and how a
// mask of matches is read.
//
// A path (sse2.h, neon.h, portable.h) defines, in a namespace of its own, a
// Chunk of kChunkSize bytes and load(), store(), matchAny() and
// matchControlBytes(). The match functions return a mask with bit i set when
// byte i matches. Callers make sure that a whole chunk can be read and written
// where they load and store.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kavro::scan {

inline constexpr unsigned kChunkSize = 32;
// The wide paths (avx2.h, avx512.h), picked at run time, take 64 bytes at a
// time.
inline constexpr unsigned kWideChunkSize = 2 * kChunkSize;

// A wide chunk loaded or stored at a buffer's last byte reaches
// kWideChunkSize - 1 bytes past it: every buffer that is scanned or stored
// into keeps this much room past its end.
inline constexpr std::size_t kSlack = kWideChunkSize;

// Control bytes are those up to Ctrl-Z (0x1A): CR, LF and Ctrl-Z among them.
inline constexpr unsigned char kLastControlByte = 0x1a;

// The index of the lowest set bit of a mask that is not zero.
inline unsigned firstHit(std::uint32_t mask) {
  return static_cast<unsigned>(std::countr_zero(mask));
}

// What a wide path finds in 64 bytes: where LFs and CRs are (bit i for
// byte i), and whether a Ctrl-Z is among them.
struct WideMasks {
  std::uint64_t line_ends;
  std::uint64_t crs;
  bool sub;
};

// A wide path that this build cannot have (another processor or compiler):
// never picked, so nothing of it runs.
struct NoWidePath {
  static constexpr bool kAvailable = false;
  static bool supported() { return false; }
  static WideMasks classify(const char*) { return {0, 0, false}; }
  static std::size_t copyJoining(char*, const char*, std::uint64_t, char) { return 0; }
  static std::uint64_t deposit(std::uint64_t, std::uint64_t) { return 0; }
};

}  // namespace kavro::scan
