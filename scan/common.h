// SPDX-License-Identifier: MIT
// What every scanning path shares: the chunk sizes, the slack they need, how
// a mask of matches is read, what a wide path finds in 64 bytes, and which
// paths this build compiles.
//
// A narrow path (portable.h, sse2.h, neon.h) offers, as the static members
// of its Kernels, a Chunk of kChunkSize bytes and load(), store() and
// matchAny(). A wide path (avx2.h, avx512.h) offers classify(), copy(),
// copyPairs(), copyEditing() and deposit() for kWideChunkSize bytes, and
// names the narrow Kernels it leaves other chunks to. Match functions return
// a mask with bit i set when byte i matches. Kernels only classify, copy as
// an edit says (edit.h) and deposit: the bytes to look for, and what the
// edited bytes become, are given to them. Callers make sure that a whole
// chunk can be read and written where they load and store.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The paths this build compiles; which of them the processor runs is asked
// at run time (scan_path.h). Plain C++ is always there.
#if defined(__SSE2__) || defined(_M_X64)
#define KAVRO2CSV_SCAN_SSE2 1
#else
#define KAVRO2CSV_SCAN_SSE2 0
#endif
#if defined(__aarch64__) && defined(__AARCH64EL__)
#define KAVRO2CSV_SCAN_NEON 1
#else
#define KAVRO2CSV_SCAN_NEON 0
#endif
// AVX2 and AVX-512, compiled by target attributes beside the SSE2 path.
#if KAVRO2CSV_SCAN_SSE2 && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define KAVRO2CSV_SCAN_WIDE 1
#else
#define KAVRO2CSV_SCAN_WIDE 0
#endif

namespace kavro::scan {

inline constexpr unsigned kChunkSize = 32;
// The wide paths take 64 bytes at a time.
inline constexpr unsigned kWideChunkSize = 2 * kChunkSize;

// A wide chunk loaded or stored at a buffer's last byte reaches
// kWideChunkSize - 1 bytes past it: every buffer that is scanned or stored
// into keeps this much room past its end.
inline constexpr std::size_t kSlack = kWideChunkSize;

// The index of the lowest set bit of a mask that is not zero.
inline unsigned firstHit(std::uint32_t mask) {
  return static_cast<unsigned>(std::countr_zero(mask));
}

// The index of the highest set bit of a wide mask that is not zero. Written
// so that one BSR does it where the processor may lack LZCNT.
inline std::size_t lastHit(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countl_zero(mask)) ^ (kWideChunkSize - 1);
}

// What a wide path's classify() finds in 64 bytes, for the three bytes it is
// given: where the first and the second stand (bit i for byte i), and
// whether the third is among them.
struct WideMasks {
  std::uint64_t first;
  std::uint64_t second;
  bool any_third;
};

}  // namespace kavro::scan
