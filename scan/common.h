// SPDX-License-Identifier: MIT
// What every scanning path shares: the chunk sizes, the slack they need, how
// a mask of matches is read, what a wide path finds in 64 bytes, and which
// paths this build compiles.
//
// A narrow path (portable.h, sse2.h, neon.h) offers, as the static members
// of its Kernels, a Chunk of kChunkSize bytes and load(), store() and
// matchAny(). A wide path (avx2.h, avx512.h) offers classify(),
// copyJoining(), copyEditing() and deposit() for kWideChunkSize bytes, and names the narrow
// Kernels it leaves other chunks to. Match functions return a mask with bit i
// set when byte i matches. Kernels only classify, copy and
// deposit: the bytes to look for are given to them. Callers make sure that a
// whole chunk can be read and written where they load and store.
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

// What a wide path's copyJoining() is told of the bytes it joins: the byte
// that each mark stands on and the byte before it, which differ in their low
// four bits and are below 0x80, and what a joined or padded pair becomes.
struct JoinBytes {
  char marked;
  char before;
  char joiner;
  char pad;
};

// What copyEditing() writes at each of its points, by the point's kind: bit
// 2 for a point in `lone`, bit 1 for one in `marks`, bit 0 for one in
// `pads` (a point in none is one of `kept`, written back as it stands). Two bytes, written where
// the byte before the point goes (for a lone point, where the point itself goes), of which the
// second is overwritten by what follows unless `move` keeps it; `move` is how far the rest of the
// chunk then goes from where it stands in the book.
struct EditPoint {
  char first;
  char second;
  int move;
};

constexpr EditPoint editPointOf(const JoinBytes& bytes, unsigned kind) {
  const bool lone = (kind & 4) != 0;
  const bool marked = (kind & 2) != 0;
  const bool padded = (kind & 1) != 0;
  if (!marked) return {bytes.before, bytes.marked, lone ? 1 : 0};  // `before` and `marked`
  if (padded) return {bytes.pad, bytes.joiner, lone ? 1 : 0};      // the pad, then the joiner
  return {bytes.joiner, bytes.joiner, lone ? 0 : -1};              // joined
}

// editPointOf() for each kind, looked up by the kernels.
template <JoinBytes kBytes>
inline constexpr EditPoint kEditPoints[8] = {
    editPointOf(kBytes, 0), editPointOf(kBytes, 1), editPointOf(kBytes, 2), editPointOf(kBytes, 3),
    editPointOf(kBytes, 4), editPointOf(kBytes, 5), editPointOf(kBytes, 6), editPointOf(kBytes, 7)};

// Writes copyEditing()'s edit of the point at `at` of a chunk that goes to
// `to` in the output, by its kind in `lone`, `marks` and `pads`; where the
// rest of the chunk then goes. Both wide kernels call it in their loops.
template <JoinBytes kBytes>
[[gnu::always_inline]] inline std::uintptr_t writeEditPoint(std::uintptr_t to, std::size_t at,
                                                            std::uint64_t lone, std::uint64_t marks,
                                                            std::uint64_t pads) {
  const unsigned is_lone = static_cast<unsigned>(lone >> at & 1);
  const unsigned kind = is_lone << 2 | static_cast<unsigned>(marks >> at & 1) << 1 |
                        static_cast<unsigned>(pads >> at & 1);
  char* const first = reinterpret_cast<char*>(to + at - 1 + is_lone);
  first[0] = kEditPoints<kBytes>[kind].first;
  first[1] = kEditPoints<kBytes>[kind].second;
  return to + static_cast<std::uintptr_t>(kEditPoints<kBytes>[kind].move);
}

constexpr bool joinBytesCanBeTold(const JoinBytes& bytes) {
  return static_cast<unsigned char>(bytes.marked) < 0x80 &&
         static_cast<unsigned char>(bytes.before) < 0x80 &&
         (bytes.marked & 15) != (bytes.before & 15);
}

}  // namespace kavro::scan
