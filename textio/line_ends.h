// SPDX-License-Identifier: MIT
// Finding a line end ahead in raw DOS text without translating it: the n-th
// LF before the text's first Ctrl-Z, counted on the scanning path given,
// 64 bytes at a time on a wide path and 32 on a narrow one. For the
// look-ahead, which needs to know only where an entry's lines end; and a
// count of the lines in a sample of text, and of the empty ones, for
// whoever picks a way to take a block by what its lines are like.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/kernels.h"
#include "scan/scan_path.h"
#include "textio/dos_bytes.h"

namespace kavro {

namespace line_ends {

// The bits of the mask below its lowest set bit; all of them for none.
template <typename Mask>
constexpr Mask below(Mask mask) {
  return mask == 0 ? ~Mask{0} : (mask & (~mask + 1)) - 1;
}

// Where the `wanted`-th LF, or a Ctrl-Z before it, stands among the stops
// (LFs and Ctrl-Zs) of a chunk at `at`, if it does; `wanted` less its LFs
// before the first Ctrl-Z otherwise.
template <typename Mask>
[[gnu::always_inline]] inline const char* findAmong(const char* at, Mask stops, Mask ctrl_zs,
                                                    std::size_t& wanted) {
  Mask lfs = stops & ~ctrl_zs & below(ctrl_zs);
  const auto found = static_cast<std::size_t>(std::popcount(lfs));
  if (found >= wanted) {
    for (std::size_t skipped = 1; skipped < wanted; ++skipped) lfs &= lfs - 1;
    wanted = 0;
    return at + std::countr_zero(lfs);
  }
  wanted -= found;
  return ctrl_zs != 0 ? at + std::countr_zero(ctrl_zs) : nullptr;
}

// Chunks without a stop, most of a long line's, cost one match each.
template <typename Narrow>
[[gnu::always_inline]] inline const char* findNarrow(const char* from, const char* to,
                                                     std::size_t& wanted) {
  for (const char* at = from; at < to; at += scan::kChunkSize) {
    const auto chunk = Narrow::load(at);
    std::uint32_t stops = Narrow::matchAny(chunk, dos::kLf, dos::kCtrlZ, dos::kCtrlZ);
    const auto left = static_cast<std::size_t>(to - at);
    if (left < scan::kChunkSize) stops &= (std::uint32_t{1} << left) - 1;
    if (stops == 0) continue;
    const std::uint32_t ctrl_zs =
        stops & Narrow::matchAny(chunk, dos::kCtrlZ, dos::kCtrlZ, dos::kCtrlZ);
    if (const char* stop = findAmong(at, stops, ctrl_zs, wanted)) return stop;
  }
  return nullptr;
}

template <typename Wide>
[[gnu::always_inline]] inline const char* findWide(const char* from, const char* to,
                                                   std::size_t& wanted) {
  const char* at = from;
  for (; to - at >= static_cast<std::ptrdiff_t>(scan::kWideChunkSize); at += scan::kWideChunkSize) {
    const scan::WideMasks masks = Wide::classify(at, dos::kLf, dos::kCtrlZ, dos::kCtrlZ);
    if ((masks.first | masks.second) == 0) continue;
    if (const char* stop = findAmong(at, masks.first | masks.second, masks.second, wanted)) {
      return stop;
    }
  }
  return findNarrow<typename Wide::Narrow>(at, to, wanted);
}

// Of the LFs in `lfs`, those that end an empty line, by the CRs and LFs of
// the same chunk alone: one right after an LF, or after an LF and a CR.
template <typename Mask>
constexpr Mask emptyEnds(Mask lfs, Mask crs) {
  return lfs & ((lfs << 1) | ((lfs << 2) & (crs << 1)));
}

// The LFs of a sample of text and those that end an empty line, each chunk
// counted alone: a line that ends past a chunk's start may be miscounted.
struct LineSample {
  std::size_t line_ends = 0;
  std::size_t empty_lines = 0;
};

template <typename Wide>
[[gnu::always_inline]] inline LineSample sampleWide(const char* from, std::size_t chunks) {
  LineSample sample;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const scan::WideMasks masks =
        Wide::classify(from + chunk * scan::kWideChunkSize, dos::kLf, dos::kCr, dos::kCr);
    sample.line_ends += static_cast<std::size_t>(std::popcount(masks.first));
    sample.empty_lines +=
        static_cast<std::size_t>(std::popcount(emptyEnds(masks.first, masks.second)));
  }
  return sample;
}

#if KAVRO2CSV_SCAN_WIDE
KAVRO2CSV_AVX2 inline LineSample sampleAvx2(const char* from, std::size_t chunks) {
  return sampleWide<scan::avx2::Kernels>(from, chunks);
}

KAVRO2CSV_AVX512 inline LineSample sampleAvx512(const char* from, std::size_t chunks) {
  return sampleWide<scan::avx512::Kernels>(from, chunks);
}
#endif

#if KAVRO2CSV_SCAN_WIDE
KAVRO2CSV_AVX2 inline const char* findAvx2(const char* from, const char* to, std::size_t& wanted) {
  return findWide<scan::avx2::Kernels>(from, to, wanted);
}

KAVRO2CSV_AVX512 inline const char* findAvx512(const char* from, const char* to,
                                               std::size_t& wanted) {
  return findWide<scan::avx512::Kernels>(from, to, wanted);
}
#endif

}  // namespace line_ends

// The `wanted`-th LF (from 1) in the raw bytes [from, to), or the Ctrl-Z
// before it, or nullptr when neither is there; `wanted` less the LFs passed,
// 0 once the LF is found. Up to scan::kSlack bytes past `to` may be read.
// `path` must be one this processor has.
inline const char* findLineEnd(ScanPath path, const char* from, const char* to,
                               std::size_t& wanted) {
#if KAVRO2CSV_SCAN_WIDE
  if (path == ScanPath::kAvx512) return line_ends::findAvx512(from, to, wanted);
  if (path == ScanPath::kAvx2) return line_ends::findAvx2(from, to, wanted);
#endif
  return scan::withNarrowKernels(path, [&](auto kernels) {
    return line_ends::findNarrow<decltype(kernels)>(from, to, wanted);
  });
}

// The lines of the raw bytes [from, to) taken in whole wide chunks, as
// line_ends::LineSample counts them, Ctrl-Zs as any byte, on a wide path
// this processor has; none on a narrow path, which takes no wide chunk.
inline line_ends::LineSample sampleLines(ScanPath path, const char* from, const char* to) {
#if KAVRO2CSV_SCAN_WIDE
  const auto chunks = static_cast<std::size_t>(to - from) / scan::kWideChunkSize;
  if (path == ScanPath::kAvx512) return line_ends::sampleAvx512(from, chunks);
  if (path == ScanPath::kAvx2) return line_ends::sampleAvx2(from, chunks);
#else
  (void)path;
  (void)from;
  (void)to;
#endif
  return {};
}

}  // namespace kavro
