// SPDX-License-Identifier: MIT
// The edits a wide path's kernels apply as they copy a 64-byte chunk, said
// in bytes and bit masks alone (bit i for byte i): the caller works out an
// edit for each chunk, the kernels only carry it out.
//
// An edit is made at points. A point is a byte that the edit changes, and
// with it, unless the point stands alone, the byte before it: for a point on
// the chunk's first byte, the last byte written before the chunk, which the
// edit may then change or drop. Every byte that is not part of a point is
// copied as it stands.
//
// - copyPairs() takes points that are pairs, each of the byte PairEdit::before
//   followed by PairEdit::point: a merged pair becomes one byte, a split one
//   two, as PairEdit says.
// - copyEditing() takes points of eight kinds, each written as its PointEdit
//   says: any byte before them, pairs or points alone, and any of up to two
//   bytes in their place.
// - copyAlone(), where a kernel has it, does what copyEditing() does for a
//   chunk whose points all stand alone, each the byte PointEdits::every and
//   becoming one byte or two, with no loop over the points.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kavro::scan {

// What copyPairs() makes of a pair, `before` then `point`, which differ in
// their low four bits and are below 0x80: a merged pair becomes
// `point_becomes`; a split one `before_becomes` then `point_becomes`.
struct PairEdit {
  char before;
  char point;
  char point_becomes;
  char before_becomes;
};

constexpr bool pairBytesCanBeTold(const PairEdit& edit) {
  return static_cast<unsigned char>(edit.point) < 0x80 &&
         static_cast<unsigned char>(edit.before) < 0x80 && (edit.point & 15) != (edit.before & 15);
}

// What copyEditing() writes for a point of one kind: `first` and `second`,
// from where the byte before the point goes (for a point alone, from where
// the point goes). The second is overwritten by what follows unless `move`
// keeps it; `move` is how far the rest of the chunk then goes from where it
// stands in the book: -1 for a pair that becomes one byte, 1 for a point
// alone that becomes two.
struct PointEdit {
  char first;
  char second;
  int move;
};

// A point's kind, by its bits in three masks: 4 when it stands alone, plus 2
// for its bit in the first of the caller's two masks, plus 1 for the second.
inline constexpr unsigned kAlone = 4;

// What copyEditing() writes at each kind of point; and, with its
// kReplaceEvery, the byte `every` that it writes as `becomes` wherever it
// copies it, so that points that become just that need no point of their
// own.
struct PointEdits {
  PointEdit of_kind[8];
  char every;
  char becomes;
};

// Where a chunk's points stand, and the masks of their kinds.
struct PointsOfChunk {
  std::uint64_t points;
  std::uint64_t alone;
  std::uint64_t kind_2;
  std::uint64_t kind_1;
};

// The points of one kind among a chunk's points.
constexpr std::uint64_t pointsOfKind(const PointsOfChunk& chunk, unsigned kind) {
  return chunk.points & ((kind & kAlone) != 0 ? chunk.alone : ~chunk.alone) &
         ((kind & 2) != 0 ? chunk.kind_2 : ~chunk.kind_2) &
         ((kind & 1) != 0 ? chunk.kind_1 : ~chunk.kind_1);
}

// Whether copyAlone() can write points of the kinds `kinds` holds (a bit for
// each): kinds of points alone, each becoming one byte or two. A kind whose
// points keep kEdits.every in their place needs no byte written there.
constexpr bool editsAloneCanBeMade(const PointEdits& edits, unsigned kinds) {
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kinds >> kind & 1) == 0) continue;
    if ((kind & kAlone) == 0) return false;
    if (edits.of_kind[kind].move != 0 && edits.of_kind[kind].move != 1) return false;
  }
  return kinds != 0;
}

// The byte that a point alone puts before its own place, where it becomes
// two bytes (`before`), or leaves in its place: its second where it becomes
// two, else its first.
constexpr char byteAloneOf(const PointEdit& edit, bool before) {
  return before || edit.move != 1 ? edit.first : edit.second;
}

// Of the kinds `kinds` holds, those whose points, each the byte
// `edits.every`, leave another byte in their place.
constexpr unsigned kindsChangedInPlace(const PointEdits& edits, unsigned kinds) {
  unsigned changed = 0;
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kinds >> kind & 1) != 0 && byteAloneOf(edits.of_kind[kind], false) != edits.every) {
      changed |= 1u << kind;
    }
  }
  return changed;
}

// Of the kinds `kinds` holds, those whose points become two bytes.
constexpr unsigned kindsThatGrow(const PointEdits& edits, unsigned kinds) {
  unsigned grow = 0;
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kinds >> kind & 1) != 0 && edits.of_kind[kind].move == 1) grow |= 1u << kind;
  }
  return grow;
}

// The kinds among `kinds` whose points alone give the byte that `kind`'s
// give (byteAloneOf()), if `kind` is the first of them; else none. A kernel
// writes each such byte once, at the points of all those kinds.
constexpr unsigned kindsAlike(const PointEdits& edits, unsigned kinds, unsigned kind, bool before) {
  if ((kinds >> kind & 1) == 0) return 0;
  const char byte = byteAloneOf(edits.of_kind[kind], before);
  unsigned alike = 0;
  for (unsigned other = 0; other < 8; ++other) {
    if ((kinds >> other & 1) == 0 || byteAloneOf(edits.of_kind[other], before) != byte) continue;
    if (other < kind) return 0;
    alike |= 1u << other;
  }
  return alike;
}

// The points of the kinds `kKinds` holds.
template <unsigned kKinds>
[[gnu::always_inline]] inline std::uint64_t pointsOfKinds(const PointsOfChunk& chunk) {
  std::uint64_t points = 0;
  for (unsigned kind = 0; kind < 8; ++kind) {
    if ((kKinds >> kind & 1) != 0) points |= pointsOfKind(chunk, kind);
  }
  return points;
}

// Writes the edit of the point at `at` of a chunk whose byte i goes to
// `to + i`, by its kind; returns where the rest of the chunk then goes. Both
// wide kernels call it in their loops.
template <PointEdits kEdits>
[[gnu::always_inline]] inline std::uintptr_t writePointEdit(std::uintptr_t to, std::size_t at,
                                                            const PointsOfChunk& chunk) {
  const unsigned alone = static_cast<unsigned>(chunk.alone >> at & 1);
  const unsigned kind = alone << 2 | static_cast<unsigned>(chunk.kind_2 >> at & 1) << 1 |
                        static_cast<unsigned>(chunk.kind_1 >> at & 1);
  char* const first = reinterpret_cast<char*>(to + at - 1 + alone);
  first[0] = kEdits.of_kind[kind].first;
  first[1] = kEdits.of_kind[kind].second;
  return to + static_cast<std::uintptr_t>(kEdits.of_kind[kind].move);
}

// The loop of both wide kernels' copyEditing(): each stretch between the
// points copied by Kernels::copyStretch() with one 64-byte store, byte i of
// the chunk going to `to + i` and the surplus overwritten by what follows,
// then the point written and `to` moved as its kind says. The last stretch
// is copied in the loop too, so that `to` is at hand when it ends.
template <typename Kernels, PointEdits kEdits, bool kReplaceEvery>
[[gnu::always_inline]] inline char* copyEditingPoints(char* out, const char* in,
                                                      const PointsOfChunk& chunk) {
  std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
  std::size_t from = 0;
  for (std::uint64_t left = chunk.points;; left &= left - 1) {
    Kernels::template copyStretch<kEdits, kReplaceEvery>(reinterpret_cast<char*>(to + from),
                                                         in + from);
    if (left == 0) break;
    const auto at = static_cast<std::size_t>(std::countr_zero(left));
    to = writePointEdit<kEdits>(to, at, chunk);
    from = at + 1;
  }
  return reinterpret_cast<char*>(to + kWideChunkSize);
}

}  // namespace kavro::scan
