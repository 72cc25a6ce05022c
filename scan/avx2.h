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

  // Copies the 64 bytes at `in` to `out`, joining each byte marked in
  // `joins` into the byte written before it: the marked byte is dropped, and
  // the one before it becomes `joiner` (for a mark on the first byte, that is
  // the byte before `out`). Returns the end of what it wrote. Each stretch
  // between marks is copied with one 64-byte store, its surplus overwritten
  // by what follows.
  KAVRO2CSV_AVX2 static char* copyJoining(char* out, const char* in, std::uint64_t joins,
                                          char joiner) {
    const char* from = in;  // the first byte not yet copied
    for (; joins != 0; joins &= joins - 1) {
      const char* before = in + _tzcnt_u64(joins) - 1;
      copyChunk(out, from);
      out += before - from;
      *out++ = joiner;
      from = before + 2;
    }
    copyChunk(out, from);
    return out + (in + kWideChunkSize - from);
  }

  // The bits of `pattern`, in order, moved to where `mask`'s set bits are.
  KAVRO2CSV_AVX2 static std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
    return _pdep_u64(pattern, mask);
  }
};

}  // namespace kavro::scan::avx2

#endif
