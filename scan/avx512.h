// SPDX-License-Identifier: MIT
// The AVX-512 scanning path, for x86-64 processors with AVX512BW and VBMI2:
// 64 bytes in one register, classified into mask registers, and joined with
// one compress instead of a store per join; other chunks go the SSE2 way.
// Builds for other processors have none of it.
//
// Every function here carries KAVRO2CSV_AVX512 and is inlined only into code
// that does: the callers' loops are instantiated inside such a function, and
// the rest of the tool runs on processors without these instructions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/common.h"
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

  // What copyJoining() maps an edited byte to, by its low four bits, in each
  // 16-byte lane.
  struct Table {
    char bytes[kWideChunkSize];
  };
  static constexpr Table tableOf(const JoinBytes& bytes) {
    Table table{};
    for (unsigned i = 0; i < kWideChunkSize; ++i) {
      table.bytes[i] =
          (i & 15) == (static_cast<unsigned>(bytes.before) & 15) ? bytes.pad : bytes.joiner;
    }
    return table;
  }

  // Where `first` and `second` stand in the 64 bytes at `bytes`, and whether
  // `third` is among them.
  KAVRO2CSV_AVX512 static WideMasks classify(const char* bytes, char first, char second,
                                             char third) {
    const __m512i chunk = _mm512_loadu_si512(bytes);
    return {_mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(first)),
            _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(second)),
            _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(third)) != 0};
  }

  // As avx2::Kernels::copyJoining(): the byte before each mark not padded
  // is dropped (for a mark on the first byte, the byte before `out`: the
  // copy then starts a byte earlier), each marked byte is made the joiner,
  // and the byte before each padded one the pad. One compress, on a
  // register: its form that stores is slow on some processors.
  template <JoinBytes kBytes>
  KAVRO2CSV_AVX512 static char* copyJoining(char* out, const char* in, std::uint64_t marks,
                                            std::uint64_t pads) {
    static_assert(joinBytesCanBeTold(kBytes));
    const __m512i chunk = _mm512_loadu_si512(in);
    // Each edited byte looked up by its low four bits: kBytes.marked to the
    // joiner, kBytes.before to the pad. A constant, so that it is loaded
    // where the compiler does not keep it, not made anew.
    alignas(64) static constexpr Table kTable = tableOf(kBytes);
    const __m512i table = _mm512_load_si512(kTable.bytes);
    const __m512i edited = _mm512_mask_shuffle_epi8(chunk, marks | pads >> 1, table, chunk);
    const std::uint64_t joins = marks ^ pads;
    _mm512_storeu_si512(out - (joins & 1), _mm512_maskz_compress_epi8(~(joins >> 1), edited));
    if ((pads & 1) != 0) out[-1] = kBytes.pad;
    char* const end = out + kWideChunkSize;
    return end - std::popcount(joins);
  }

  // As avx2::Kernels::copyEditing(), each stretch with one 64-byte store.
  template <JoinBytes kBytes, bool kJoinEvery>
  KAVRO2CSV_AVX512 static char* copyEditing(char* out, const char* in, std::uint64_t marks,
                                            std::uint64_t pads, std::uint64_t lone,
                                            std::uint64_t kept) {
    const __m512i marked = _mm512_set1_epi8(kBytes.marked);
    const __m512i joiner = _mm512_set1_epi8(kBytes.joiner);
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
    std::size_t from = 0;
    const std::uint64_t points =
        kJoinEvery ? (marks | lone | kept) & ~(lone & marks & ~pads) : marks | lone;
    for (std::uint64_t left = points;; left &= left - 1) {
      const __m512i stretch = _mm512_loadu_si512(in + from);
      _mm512_storeu_si512(reinterpret_cast<char*>(to + from),
                          kJoinEvery ? _mm512_mask_blend_epi8(
                                           _mm512_cmpeq_epi8_mask(stretch, marked), stretch, joiner)
                                     : stretch);
      if (left == 0) break;
      const std::size_t at = _tzcnt_u64(left);
      to = writeEditPoint<kBytes>(to, at, lone, marks, pads);
      from = at + 1;
    }
    return reinterpret_cast<char*>(to + kWideChunkSize);
  }

  KAVRO2CSV_AVX512 static std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
    return _pdep_u64(pattern, mask);
  }
};

}  // namespace kavro::scan::avx512

#endif
