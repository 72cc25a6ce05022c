// SPDX-License-Identifier: MIT
// The AVX2 scanning path, for x86-64 processors that have AVX2 and BMI2:
// 64 bytes at a time, in two 32-byte registers, classified with one compare
// per byte value and copied with two stores; other chunks go the SSE2 way.
// Builds for other processors have none of it.
//
// Every function here carries KAVRO2CSV_AVX2 and is inlined only into code
// that does: the callers' loops are instantiated inside such a function, and
// the rest of the tool runs on processors without these instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/common.h"
#include "scan/sse2.h"

#if KAVRO2CSV_SCAN_WIDE
#include <immintrin.h>
// What scan_path.cpp asks of the processor before it takes this path.
#define KAVRO2CSV_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace kavro::scan::avx2 {

struct Kernels {
  // The kernels that chunks the wide loop declines go to.
  using Narrow = sse2::Kernels;

  KAVRO2CSV_AVX2 static std::uint64_t maskOf(__m256i low_marks, __m256i high_marks) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low_marks)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high_marks))} << 32;
  }

  // Where `first` and `second` stand in the 64 bytes at `bytes`, and whether
  // `third` is among them.
  KAVRO2CSV_AVX2 static WideMasks classify(const char* bytes, char first, char second, char third) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i seconds = _mm256_set1_epi8(second);
    const __m256i thirds = _mm256_set1_epi8(third);
    const __m256i found =
        _mm256_or_si256(_mm256_cmpeq_epi8(low, thirds), _mm256_cmpeq_epi8(high, thirds));
    return {maskOf(_mm256_cmpeq_epi8(low, firsts), _mm256_cmpeq_epi8(high, firsts)),
            maskOf(_mm256_cmpeq_epi8(low, seconds), _mm256_cmpeq_epi8(high, seconds)),
            !_mm256_testz_si256(found, found)};
  }

  KAVRO2CSV_AVX2 static void copyChunk(char* to, const char* from) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
  }

  // Copies the 64 bytes at `in` to `out`, making each byte marked in
  // `marks` kBytes.joiner and, for those also in `pads`, the byte before it
  // kBytes.pad; the byte before each mark not padded is dropped (for a mark
  // on the first byte, that is the byte before `out`). Marks stand on
  // kBytes.marked, each after a kBytes.before, never next to each other.
  // Returns the end of what it wrote.
  //
  // Each mark not padded is joined with the byte before it: each stretch
  // between them is copied with one 64-byte store, its surplus overwritten
  // by what follows, byte i of the chunk going to `to + i`, `to` one less
  // after each join (an address, not a pointer, since it may stand before
  // the buffer), and the byte before the mark becomes the joiner. Pads,
  // which are rare, are written over the copy.
  template <JoinBytes kBytes>
  KAVRO2CSV_AVX2 static char* copyJoining(char* out, const char* in, std::uint64_t marks,
                                          std::uint64_t pads) {
    const std::uint64_t joins = marks ^ pads;
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
    std::size_t from = 0;  // the first byte of the chunk not yet copied
    // The last stretch is copied in the loop too, so that `to` is at hand
    // when it ends.
    for (std::uint64_t left = joins;; left &= left - 1) {
      copyChunk(reinterpret_cast<char*>(to + from), in + from);
      if (left == 0) break;
      const std::size_t joined = _tzcnt_u64(left);
      *reinterpret_cast<char*>(to + joined - 1) = kBytes.joiner;
      --to;
      // Kept opaque: a compiler that works out `to` after the loop from the
      // count of joins spends more instructions than the loop kept it with.
      // Without it, convert_benchmark's AVX2 path ran 0.95-0.96 times as fast
      // built with g++ 12, and 0.95-1.00 times with clang 14.
      asm("" : "+r"(to));
      from = joined + 1;
    }
    for (; pads != 0; pads &= pads - 1) {
      const unsigned at = static_cast<unsigned>(_tzcnt_u64(pads));
      char* const padded = out + at - _mm_popcnt_u64(_bzhi_u64(joins, at));
      padded[-1] = kBytes.pad;
      padded[0] = kBytes.joiner;
    }
    return reinterpret_cast<char*>(to + kWideChunkSize);
  }

  // As copyJoining(), where some marks, and some other bytes, in `lone`
  // stand on kBytes.marked without a kBytes.before before them: a lone mark
  // is made the joiner, and, padded, the pad is inserted before it; before a
  // lone byte not marked, kBytes.before is inserted. Every kBytes.marked
  // byte of the chunk is in `marks`, `lone` or `kept`, those of `kept` after
  // a kBytes.before and kept as they stand. Each stretch between the points
  // is copied with one 64-byte store, as in copyJoining(), every
  // kBytes.marked made the joiner on the way, so that a lone mark not padded
  // needs nothing more; each other mark or byte of `lone` or `kept` is a
  // point, which then writes two bytes and moves `to` by what its kind says
  // (EditPoint). Without kJoinEvery, nothing is made the joiner on the
  // way, every mark and byte of `lone` is a point and `kept` is not looked
  // at: cheaper where most marks have a kBytes.before.
  template <JoinBytes kBytes, bool kJoinEvery>
  KAVRO2CSV_AVX2 static char* copyEditing(char* out, const char* in, std::uint64_t marks,
                                          std::uint64_t pads, std::uint64_t lone,
                                          std::uint64_t kept) {
    const __m256i marked = _mm256_set1_epi8(kBytes.marked);
    const __m256i joiner = _mm256_set1_epi8(kBytes.joiner);
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
    std::size_t from = 0;
    const std::uint64_t points =
        kJoinEvery ? (marks | lone | kept) & ~(lone & marks & ~pads) : marks | lone;
    for (std::uint64_t left = points;; left &= left - 1) {
      if constexpr (kJoinEvery) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from + 32));
        char* const stretch = reinterpret_cast<char*>(to + from);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stretch),
                            _mm256_blendv_epi8(low, joiner, _mm256_cmpeq_epi8(low, marked)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stretch + 32),
                            _mm256_blendv_epi8(high, joiner, _mm256_cmpeq_epi8(high, marked)));
      } else {
        copyChunk(reinterpret_cast<char*>(to + from), in + from);
      }
      if (left == 0) break;
      const std::size_t at = _tzcnt_u64(left);
      to = writeEditPoint<kBytes>(to, at, lone, marks, pads);
      from = at + 1;
    }
    return reinterpret_cast<char*>(to + kWideChunkSize);
  }

  // The bits of `pattern`, in order, moved to where `mask`'s set bits are.
  KAVRO2CSV_AVX2 static std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
    return _pdep_u64(pattern, mask);
  }
};

}  // namespace kavro::scan::avx2

#endif
