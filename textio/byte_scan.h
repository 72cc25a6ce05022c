// Scanning bytes 16 at a time with SSE2, which every x86-64 processor has:
// load() takes 16 bytes, the match functions mark the lanes that hold the
// bytes sought, hits() turns the marks into a 16-bit mask (bit i for lane i),
// and firstHit() gives the index of the first marked lane, or 16 when there
// is none. Callers make sure that 16 bytes can be read and written where they
// load and store.
#pragma once

#include <emmintrin.h>

#include <bit>

namespace kavro::scan {

using Lanes = __m128i;

inline Lanes load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline void store(char* bytes, Lanes lanes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lanes);
}

inline unsigned hits(Lanes marks) { return static_cast<unsigned>(_mm_movemask_epi8(marks)); }

inline unsigned firstHit(Lanes marks) {
  return static_cast<unsigned>(std::countr_zero(hits(marks) | 0x10000u));
}

inline Lanes matchByte(Lanes lanes, char byte) {
  return _mm_cmpeq_epi8(lanes, _mm_set1_epi8(byte));
}

inline Lanes matchEither(Lanes lanes, char one, char other) {
  return _mm_or_si128(matchByte(lanes, one), matchByte(lanes, other));
}

// Control bytes are those up to Ctrl-Z (0x1A): CR, LF and Ctrl-Z among them.
inline constexpr unsigned char kLastControlByte = 0x1a;

inline bool isControlByte(char byte) {
  return static_cast<unsigned char>(byte) <= kLastControlByte;
}

inline Lanes matchControlBytes(Lanes lanes) {
  Lanes limit = _mm_set1_epi8(static_cast<char>(kLastControlByte));
  return _mm_cmpeq_epi8(_mm_min_epu8(lanes, limit), lanes);
}

inline unsigned firstControlByte(const char* bytes) {
  return firstHit(matchControlBytes(load(bytes)));
}

}  // namespace kavro::scan
