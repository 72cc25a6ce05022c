// SPDX-License-Identifier: MIT
// The SSE2 scanning path, which every x86-64 processor has: a chunk is two
// 16-byte registers. Builds for other processors have none of it.
#pragma once

#include <cstdint>

#include "scan/common.h"

#if KAVRO2CSV_SCAN_SSE2
#include <emmintrin.h>

namespace kavro::scan::sse2 {

struct Kernels {
  struct Chunk {
    __m128i low;
    __m128i high;
  };

  static Chunk load(const char* bytes) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16))};
  }

  static void store(char* bytes, const Chunk& chunk) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), chunk.low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), chunk.high);
  }

  static std::uint32_t maskOf(__m128i low_marks, __m128i high_marks) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low_marks)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(high_marks)) << 16;
  }

  // The bytes equal to `a`, `b` or `c`.
  static std::uint32_t matchAny(const Chunk& chunk, char a, char b, char c) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const __m128i third = _mm_set1_epi8(c);
    auto marks = [&](__m128i lanes) {
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lanes, first), _mm_cmpeq_epi8(lanes, second)),
                          _mm_cmpeq_epi8(lanes, third));
    };
    return maskOf(marks(chunk.low), marks(chunk.high));
  }
};

}  // namespace kavro::scan::sse2

#endif
