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
#include "scan/edit.h"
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

  // Copies the 64 bytes at `in` to `out` as they stand.
  KAVRO2CSV_AVX2 static char* copy(char* out, const char* in) {
    copyChunk(out, in);
    return out + kWideChunkSize;
  }

  // Copies the 64 bytes at `in` to `out`, each pair of the points in
  // `merged` made kEdit.point_becomes alone, each of those in `split`
  // kEdit.before_becomes and kEdit.point_becomes (edit.h); the two never
  // share a point, and no two points stand next to each other. Returns the
  // end of what it wrote.
  //
  // Each merged pair loses its byte before: each stretch between them is
  // copied with one 64-byte store, its surplus overwritten by what follows,
  // byte i of the chunk going to `to + i`, `to` one less after each merge (an
  // address, not a pointer, since it may stand before the buffer), and the
  // byte before the point becomes what the pair becomes. Split pairs, which
  // are rarer, are written over the copy.
  template <PairEdit kEdit>
  KAVRO2CSV_AVX2 static char* copyPairs(char* out, const char* in, std::uint64_t merged,
                                        std::uint64_t split) {
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
    std::size_t from = 0;  // the first byte of the chunk not yet copied
    // The last stretch is copied in the loop too, so that `to` is at hand
    // when it ends.
    for (std::uint64_t left = merged;; left &= left - 1) {
      copyChunk(reinterpret_cast<char*>(to + from), in + from);
      if (left == 0) break;
      const std::size_t point = _tzcnt_u64(left);
      *reinterpret_cast<char*>(to + point - 1) = kEdit.point_becomes;
      --to;
#if defined(__GNUC__) && !defined(__clang__)
      // Kept opaque from g++, which otherwise works out `to` after the loop
      // from the count of merges and spends more instructions than the loop
      // kept it with: convert_benchmark's AVX2 path ran 0.95 times as fast
      // without it. clang 14 runs as fast or a little faster without it.
      asm("" : "+r"(to));
#endif
      from = point + 1;
    }
    for (; split != 0; split &= split - 1) {
      const unsigned at = static_cast<unsigned>(_tzcnt_u64(split));
      char* const point = out + at - _mm_popcnt_u64(_bzhi_u64(merged, at));
      point[-1] = kEdit.before_becomes;
      point[0] = kEdit.point_becomes;
    }
    return reinterpret_cast<char*>(to + kWideChunkSize);
  }

  // Copies the 64 bytes at `in` to `out`, each of the chunk's points written
  // as its kind's PointEdit says: each stretch between the points with one
  // 64-byte store, as in copyPairs() (edit.h, copyEditingPoints()). With
  // kReplaceEvery, each byte kEdits.every is written as kEdits.becomes on
  // the way. Returns the end of what it wrote.
  template <PointEdits kEdits, bool kReplaceEvery>
  KAVRO2CSV_AVX2 static char* copyEditing(char* out, const char* in, const PointsOfChunk& chunk) {
    return copyEditingPoints<Kernels, kEdits, kReplaceEvery>(out, in, chunk);
  }

  // One stretch of copyEditing(): the 64 bytes at `from` to `to`.
  template <PointEdits kEdits, bool kReplaceEvery>
  KAVRO2CSV_AVX2 static void copyStretch(char* to, const char* from) {
    if constexpr (kReplaceEvery) {
      const __m256i every = _mm256_set1_epi8(kEdits.every);
      const __m256i becomes = _mm256_set1_epi8(kEdits.becomes);
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                          _mm256_blendv_epi8(low, becomes, _mm256_cmpeq_epi8(low, every)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                          _mm256_blendv_epi8(high, becomes, _mm256_cmpeq_epi8(high, every)));
    } else {
      copyChunk(to, from);
    }
  }

  // The bits of `pattern`, in order, moved to where `mask`'s set bits are.
  KAVRO2CSV_AVX2 static std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
    return _pdep_u64(pattern, mask);
  }
};

}  // namespace kavro::scan::avx2

#endif
