// SPDX-License-Identifier: MIT
// The AVX-512 scanning path, for x86-64 processors with AVX512BW and VBMI2:
// 64 bytes in one register, classified into mask registers, and pairs
// merged with one compress instead of a store per merge; other chunks go the SSE2 way.
// Builds for other processors have none of it.
//
// Every function here carries KAVRO2CSV_AVX512 and is inlined only into code
// that does: the callers' loops are instantiated inside such a function, and
// the rest of the tool runs on processors without these instructions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "scan/common.h"
#include "scan/edit.h"
#include "scan/sse2.h"

#if KAVRO2CSV_SCAN_WIDE
#include <immintrin.h>
// What scan_path.cpp asks of the processor before it takes this path.
#define KAVRO2CSV_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

namespace kavro::scan::avx512 {

struct Kernels {
  // The kernels that chunks the wide loop declines go to.
  using Narrow = sse2::Kernels;

  // Where `first` and `second` stand in the 64 bytes at `bytes`, and whether
  // `third` is among them.
  KAVRO2CSV_AVX512 static WideMasks classify(const char* bytes, char first, char second,
                                             char third) {
    const __m512i chunk = _mm512_loadu_si512(bytes);
    return {_mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(first)),
            _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(second)),
            _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(third)) != 0};
  }

  // Copies the 64 bytes at `in` to `out` as they stand.
  KAVRO2CSV_AVX512 static char* copy(char* out, const char* in) {
    _mm512_storeu_si512(out, _mm512_loadu_si512(in));
    return out + kWideChunkSize;
  }

  // What copyPairs() makes an edited byte, by its low four bits, in each
  // 16-byte lane: the point's byte becomes kEdit.point_becomes, the byte
  // before it kEdit.before_becomes.
  struct Table {
    char bytes[kWideChunkSize];
  };
  static constexpr Table tableOf(const PairEdit& edit) {
    Table table{};
    for (unsigned i = 0; i < kWideChunkSize; ++i) {
      table.bytes[i] = (i & 15) == (static_cast<unsigned>(edit.before) & 15) ? edit.before_becomes
                                                                             : edit.point_becomes;
    }
    return table;
  }

  // As avx2::Kernels::copyPairs(): each point of a pair and the byte before
  // each split one looked up by its low four bits, and the byte before each
  // merged one dropped (for a point on the first byte, the byte before `out`:
  // the copy then starts a byte earlier). One compress, on a register: its
  // form that stores is slow on some processors.
  template <PairEdit kEdit>
  KAVRO2CSV_AVX512 static char* copyPairs(char* out, const char* in, std::uint64_t merged,
                                          std::uint64_t split) {
    static_assert(pairBytesCanBeTold(kEdit));
    const __m512i chunk = _mm512_loadu_si512(in);
    // A constant, so that it is loaded where the compiler does not keep it,
    // not made anew.
    alignas(64) static constexpr Table kTable = tableOf(kEdit);
    const __m512i table = _mm512_load_si512(kTable.bytes);
    const __m512i edited =
        _mm512_mask_shuffle_epi8(chunk, merged | split | split >> 1, table, chunk);
    _mm512_storeu_si512(out - (merged & 1), _mm512_maskz_compress_epi8(~(merged >> 1), edited));
    if ((split & 1) != 0) out[-1] = kEdit.before_becomes;
    char* const end = out + kWideChunkSize;
    return end - std::popcount(merged);
  }

  // As avx2::Kernels::copyEditing(), each stretch with one 64-byte store.
  template <PointEdits kEdits, bool kReplaceEvery>
  KAVRO2CSV_AVX512 static char* copyEditing(char* out, const char* in, const PointsOfChunk& chunk) {
    return copyEditingPoints<Kernels, kEdits, kReplaceEvery>(out, in, chunk);
  }

  // One stretch of copyEditing(): the 64 bytes at `from` to `to`.
  template <PointEdits kEdits, bool kReplaceEvery>
  KAVRO2CSV_AVX512 static void copyStretch(char* to, const char* from) {
    const __m512i stretch = _mm512_loadu_si512(from);
    if constexpr (kReplaceEvery) {
      const __mmask64 every = _mm512_cmpeq_epi8_mask(stretch, _mm512_set1_epi8(kEdits.every));
      _mm512_storeu_si512(to,
                          _mm512_mask_blend_epi8(every, stretch, _mm512_set1_epi8(kEdits.becomes)));
    } else {
      _mm512_storeu_si512(to, stretch);
    }
  }

  // As copyEditing(), for a chunk whose points all stand alone, each the
  // byte kEdits.every, and are of the kinds kKinds holds (edit.h,
  // editsAloneCanBeMade()), with no loop over them: the bytes the points
  // leave in their places, where those are not kEdits.every, blended in, then
  // each half of the chunk is expanded to where its bytes go, the bytes that
  // points put before them in the gaps. A half's 32 bytes and up to 32 put
  // before them fill one register.
  template <PointEdits kEdits, unsigned kKinds>
  KAVRO2CSV_AVX512 static char* copyAlone(char* out, const char* in, const PointsOfChunk& chunk) {
    static_assert(editsAloneCanBeMade(kEdits, kKinds));
    constexpr unsigned kChanged = kindsChangedInPlace(kEdits, kKinds);
    const __m512i bytes = blendAlike<kEdits, kChanged, false>(_mm512_loadu_si512(in), chunk);
    constexpr unsigned kGrow = kindsThatGrow(kEdits, kKinds);
    if constexpr (kGrow == 0) {
      _mm512_storeu_si512(out, bytes);
      return out + kWideChunkSize;
    } else {
      const std::uint64_t grow = pointsOfKinds<kGrow>(chunk);
      // One byte put before every point that grows needs no compress.
      constexpr unsigned kFirst = static_cast<unsigned>(std::countr_zero(kGrow));
      constexpr bool kOneBefore = kindsAlike(kEdits, kGrow, kFirst, true) == kGrow;
      const __m512i before = kOneBefore
                                 ? _mm512_set1_epi8(byteAloneOf(kEdits.of_kind[kFirst], true))
                                 : blendAlike<kEdits, kGrow, true>(_mm512_setzero_si512(), chunk);
      constexpr std::uint64_t kLow = 0xffffffffu;
      out = expandHalf<kOneBefore>(out, bytes, before, grow & kLow, grow & kLow);
      const __m512i high = _mm512_maskz_alignr_epi64(0xff, bytes, bytes, 4);
      return expandHalf<kOneBefore>(out, high, before, grow >> 32, grow & ~kLow);
    }
  }

  KAVRO2CSV_AVX512 static std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
    return _pdep_u64(pattern, mask);
  }

 private:
  // `into` with each point of the kinds `kKinds` holds made the byte its
  // kind leaves in its place, or puts before it: one blend for each byte.
  template <PointEdits kEdits, unsigned kKinds, bool kBefore>
  KAVRO2CSV_AVX512 static __m512i blendAlike(__m512i into, const PointsOfChunk& chunk) {
    return blendAlikeOf<kEdits, kKinds, kBefore>(into, chunk,
                                                 std::make_integer_sequence<unsigned, 8>{});
  }

  template <PointEdits kEdits, unsigned kKinds, bool kBefore, unsigned... kKind>
  KAVRO2CSV_AVX512 static __m512i blendAlikeOf(__m512i into, const PointsOfChunk& chunk,
                                               std::integer_sequence<unsigned, kKind...>) {
    ((into = blendKinds<kindsAlike(kEdits, kKinds, kKind, kBefore)>(
          into, chunk, byteAloneOf(kEdits.of_kind[kKind], kBefore))),
     ...);
    return into;
  }

  template <unsigned kAlike>
  KAVRO2CSV_AVX512 static __m512i blendKinds(__m512i into, const PointsOfChunk& chunk, char byte) {
    if constexpr (kAlike == 0) return into;
    return _mm512_mask_mov_epi8(into, pointsOfKinds<kAlike>(chunk), _mm512_set1_epi8(byte));
  }

  // Writes the 32 bytes of a half chunk, the low ones of `half`, to `out`,
  // each of those whose bit `grow` has after what `before` holds for it (in
  // the chunk's place `grow_in_chunk`, or at every point if kOneBefore);
  // returns the end. Where the bytes go: in two bits a byte, a gap before it
  // where it grows and the byte, packed.
  template <bool kOneBefore>
  KAVRO2CSV_AVX512 static char* expandHalf(char* out, __m512i half, __m512i before,
                                           std::uint64_t grow, std::uint64_t grow_in_chunk) {
    constexpr std::uint64_t kBytes = 0xaaaaaaaaaaaaaaaau;
    const std::uint64_t placed = _pext_u64(kBytes, _pdep_u64(grow, ~kBytes) | kBytes);
    const __m512i gaps =
        kOneBefore
            ? before
            : _mm512_maskz_expand_epi8(~placed, _mm512_maskz_compress_epi8(grow_in_chunk, before));
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(gaps, placed, half));
    return out + kChunkSize + std::popcount(grow);
  }
};

}  // namespace kavro::scan::avx512

#endif
