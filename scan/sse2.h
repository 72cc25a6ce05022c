// SPDX-License-Identifier: MIT
// Scanning with SSE2, which every x86-64 processor has: a chunk is two
// 16-byte registers.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "scan/common.h"

namespace kavro::scan::sse2 {

inline constexpr const char* kPathName = "sse2";

struct Chunk {
  __m128i low;
  __m128i high;
};

inline Chunk load(const char* bytes) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16))};
}

inline void store(char* bytes, const Chunk& chunk) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), chunk.low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), chunk.high);
}

inline std::uint32_t maskOf(__m128i low_marks, __m128i high_marks) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(low_marks)) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(high_marks)) << 16;
}

inline std::uint32_t matchAny(const Chunk& chunk, char a, char b, char c) {
  __m128i first = _mm_set1_epi8(a);
  __m128i second = _mm_set1_epi8(b);
  __m128i third = _mm_set1_epi8(c);
  auto marks = [&](__m128i lanes) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lanes, first), _mm_cmpeq_epi8(lanes, second)),
                        _mm_cmpeq_epi8(lanes, third));
  };
  return maskOf(marks(chunk.low), marks(chunk.high));
}

inline std::uint32_t matchControlBytes(const Chunk& chunk) {
  __m128i limit = _mm_set1_epi8(static_cast<char>(kLastControlByte));
  return maskOf(_mm_cmpeq_epi8(_mm_min_epu8(chunk.low, limit), chunk.low),
                _mm_cmpeq_epi8(_mm_min_epu8(chunk.high, limit), chunk.high));
}

}  // namespace kavro::scan::sse2
