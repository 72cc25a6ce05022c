// SPDX-License-Identifier: MIT
// The NEON scanning path, which every AArch64 processor has: a chunk is two
// 16-byte registers. NEON has no byte mask instruction; the mask is gathered
// by weighting each matching byte with its bit and adding neighbours. Builds
// for other processors have none of it.
#pragma once

#include <cstdint>

#include "scan/common.h"

#if KAVRO2CSV_SCAN_NEON
#include <arm_neon.h>

namespace kavro::scan::neon {

struct Kernels {
  // Loaded and stored as a pair, with one instruction.
  using Chunk = uint8x16x2_t;

  static Chunk load(const char* bytes) {
    return vld1q_u8_x2(reinterpret_cast<const std::uint8_t*>(bytes));
  }

  static void store(char* bytes, const Chunk& chunk) {
    vst1q_u8_x2(reinterpret_cast<std::uint8_t*>(bytes), chunk);
  }

  static std::uint32_t maskOf(uint8x16_t low_marks, uint8x16_t high_marks) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t sums = vpaddq_u8(vandq_u8(low_marks, weights), vandq_u8(high_marks, weights));
    sums = vpaddq_u8(sums, sums);
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u32(vreinterpretq_u32_u8(sums), 0);
  }

  // The bytes equal to `a`, `b` or `c`.
  static std::uint32_t matchAny(const Chunk& chunk, char a, char b, char c) {
    const uint8x16_t first = vdupq_n_u8(static_cast<std::uint8_t>(a));
    const uint8x16_t second = vdupq_n_u8(static_cast<std::uint8_t>(b));
    const uint8x16_t third = vdupq_n_u8(static_cast<std::uint8_t>(c));
    auto marks = [&](uint8x16_t lanes) {
      return vorrq_u8(vorrq_u8(vceqq_u8(lanes, first), vceqq_u8(lanes, second)),
                      vceqq_u8(lanes, third));
    };
    return maskOf(marks(chunk.val[0]), marks(chunk.val[1]));
  }
};

}  // namespace kavro::scan::neon

#endif
