// The wide path, chosen at run time: on x86-64 processors with AVX2, 64
// bytes at a time are classified with one compare per byte value and half
// as many instructions, and copied with two stores. Where it cannot exist
// (other processors, other compilers) kAvailable is false and nothing of it
// is called.
#pragma once

#include <cstdint>

#include "textio/scan/common.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Functions that use the wide path's instructions, and everything that
// inlines them, carry this.
#define KAVRO2CSV_WIDE_PATH __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace kavro::scan::wide {

inline constexpr bool kAvailable = true;

// True when this processor has the wide path's instructions, and runs them
// fast: the first two generations of AMD's Zen take hundreds of cycles for a
// bit deposit, and keep the baseline path.
inline bool supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
         !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
}

// Where 64 bytes hold LFs and CRs (bit i for byte i), and whether they
// hold a Ctrl-Z.
struct Masks {
  std::uint64_t line_ends;
  std::uint64_t crs;
  bool sub;
};

KAVRO2CSV_WIDE_PATH inline std::uint64_t maskOf(__m256i low_marks, __m256i high_marks) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low_marks)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high_marks))} << 32;
}

KAVRO2CSV_WIDE_PATH inline Masks classify(const char* bytes) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i sub = _mm256_set1_epi8('\x1a');
  const __m256i subs = _mm256_or_si256(_mm256_cmpeq_epi8(low, sub), _mm256_cmpeq_epi8(high, sub));
  return {maskOf(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf)),
          maskOf(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
          !_mm256_testz_si256(subs, subs)};
}

KAVRO2CSV_WIDE_PATH inline void copyChunk(char* to, const char* from) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
}

KAVRO2CSV_WIDE_PATH inline unsigned firstHit(std::uint64_t mask) {
  return static_cast<unsigned>(_tzcnt_u64(mask));
}

KAVRO2CSV_WIDE_PATH inline unsigned lastHit(std::uint64_t mask) {
  return 63 - static_cast<unsigned>(__builtin_clzll(mask));
}

KAVRO2CSV_WIDE_PATH inline unsigned count(std::uint64_t mask) {
  return static_cast<unsigned>(_mm_popcnt_u64(mask));
}

// The bits of `pattern`, in order, moved to where `mask`'s set bits are.
KAVRO2CSV_WIDE_PATH inline std::uint64_t deposit(std::uint64_t pattern, std::uint64_t mask) {
  return _pdep_u64(pattern, mask);
}

}  // namespace kavro::scan::wide

#else
#define KAVRO2CSV_WIDE_PATH

namespace kavro::scan::wide {

inline constexpr bool kAvailable = false;
inline bool supported() { return false; }
struct Masks {
  std::uint64_t line_ends;
  std::uint64_t crs;
  bool sub;
};
inline Masks classify(const char*) { return {0, 0, false}; }
inline void copyChunk(char*, const char*) {}
inline unsigned firstHit(std::uint64_t) { return 0; }
inline unsigned lastHit(std::uint64_t) { return 0; }
inline unsigned count(std::uint64_t) { return 0; }
inline std::uint64_t deposit(std::uint64_t, std::uint64_t) { return 0; }

}  // namespace kavro::scan::wide
#endif
