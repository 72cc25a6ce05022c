// SPDX-License-Identifier: MIT
// The one translation of raw DOS text, many bytes at a time, on the scanning
// path it is given: translateBlock() takes a block into a LineSink, such as
// the record builder; translateLine() takes one line, such as a name.
//
// The rules: the text ends at its first Ctrl-Z, every CR is dropped, every
// other byte is kept, and an LF ends a line. Text goes to `sink.out`; the
// sink is told of each line end instead of being given the LF.
//
// Three loops do it, all here, each a template over a path's kernels
// (scan/kernels.h), so that every path has its own instantiations:
// - the narrow loop (portable, SSE2, NEON) takes 32-byte chunks at a fixed
//   stride, so that the next load never waits for the outcome of this one,
//   and copies each run of text between stops with one chunk store, its
//   surplus overwritten by what follows;
// - the byte loop takes what the narrow loop finds awkward (a run of CRs);
//   these two alone take a line, and stop at its LF;
// - the wide loop (AVX2, AVX-512) takes 64-byte chunks whose every CR comes
//   right before an LF and that hold no Ctrl-Z: the sink decides which line
//   ends close columns (the CR goes, the LF becomes its joiner), which of
//   those are padded (the CR becomes its pad) and which stay CR LF, and the
//   chunk is copied so in one go. An LF alone is a line end as a CR LF is,
//   and becomes what the CR LF would: the joiner, the pad and the joiner, or
//   CR LF. Other chunks go the narrow way, on the wide path's narrow
//   kernels.
//
// A CR LF may straddle two wide chunks: the CR is the last byte of one, the
// LF the first of the next. The wide loop alone deals with it: the CR is
// copied as it stands, and then the next chunk drops it or pads it
// (copyJoining() edits the byte before `out` for a mark on its first byte)
// or keeps it, or, if the next chunk goes the narrow way, the CR is taken
// back out, since that way drops it itself.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "base/invariant.h"
#include "scan/kernels.h"
#include "scan/scan_path.h"
#include "textio/dos_bytes.h"

namespace kavro {

namespace translation {
// Stands for any wide path's kernels where LineSink names them.
struct AnyWideKernels {};

// Whether a sink says that it takes one line only.
template <typename Sink>
inline constexpr bool kTakesOneLine = requires {
  requires Sink::kOneLine;
};

// The text of one line, for translateLine().
struct OneLine {
  static constexpr bool kOneLine = true;
  char* out;
};
}  // namespace translation

// What the narrow and byte loops need of whoever takes the text: `out`, where
// text goes, and endLine(), unless the sink takes one line only (its kOneLine
// is true): then they stop at the line's LF instead.
template <typename Sink>
concept TextSink = requires(Sink sink) {
  requires std::same_as<decltype(sink.out), char*>;
  requires translation::kTakesOneLine<Sink> || requires { sink.endLine(); };
};

// What translateBlock() needs of whoever takes the text, besides what a
// TextSink offers: it takes every line.
//
// `out` needs room for the block's bytes plus scan::kSlack, besides what
// endLine() adds, and whatever lies past the bytes written is scratch.
// lineIsEmpty() says that no text of the current line has been taken yet.
//
// Wide chunks come in runs. joinCrLfChunk<Wide>(chunk, edit) is given a
// chunk's line ends as a CrLfChunk; it says in a CrLfEdit what becomes of
// each line end, or returns false to decline the chunk. The chunk is then
// copied to `out`, each column's line end one byte (kJoiner) or, padded, two
// (kPad, kJoiner), every other line end CR LF, and every other byte as it
// stands. If it had pads or LFs alone, tookCrLfChunk<Wide>(chunk, edit,
// kept) is told so, `out` past it, with the line ends kept (or-ed) in the
// chunks taken since the last that had either. endCrLfRun<Wide>(end,
// last_line_ends, kept) ends a run, `out` past
// it, given where its chunks end in the book, the line ends of the last
// chunk taken (if the run took none, an LF on the byte before it if
// lineIsEmpty() was true then, else none) and those kept likewise. A sink
// that keeps nothing chunk by chunk works out from them, and from the book's
// bytes, what it needs. All are given the wide path's kernels
// (scan/kernels.h). For example, at an entry's first line, "A\r\nB\r\nC\r\n"
// has LFs at bytes 2, 5 and 8; RecordBuilder makes the first two columns,
// and the chunk is copied as "A,B,C\r\n"; "\r\nB\r\nC\r\n" has its first LF
// padded too, and is copied as " ,B,C\r\n".
struct CrLfChunk {
  // Where the chunk's 64 bytes stand in the book.
  const char* bytes;
  // The chunk's LFs, bit i for byte i.
  std::uint64_t line_ends;
  // Of them, those that end an empty line; other bits may be set too.
  std::uint64_t empty_ends;
  // Of them, those without a CR right before them.
  std::uint64_t lone;
};

// What becomes of a wide chunk's CR LFs, by their LFs.
struct CrLfEdit {
  // Columns' line ends: the CR goes, the LF becomes kJoiner.
  std::uint64_t columns;
  // Those of them that are padded: the CR becomes kPad instead.
  std::uint64_t pads;
  // The others, which stay as they stand.
  std::uint64_t kept;
};

template <typename Sink>
concept LineSink = TextSink<Sink> &&
    requires(Sink sink, const CrLfChunk& chunk, std::uint64_t mask, CrLfEdit& edit) {
  requires !translation::kTakesOneLine<Sink>;
  { Sink::kJoiner } -> std::convertible_to<char>;
  { Sink::kPad } -> std::convertible_to<char>;
  sink.endLine();
  { sink.lineIsEmpty() } -> std::same_as<bool>;
  { sink.template joinCrLfChunk<translation::AnyWideKernels>(chunk, edit) } -> std::same_as<bool>;
  sink.template tookCrLfChunk<translation::AnyWideKernels>(chunk, edit, mask);
  sink.template endCrLfRun<translation::AnyWideKernels>(static_cast<const char*>(nullptr), mask,
                                                        mask);
};

namespace translation {

// The byte loop, for the bytes in [from, to): nullptr when it took them all,
// else the Ctrl-Z it stopped at, or a one-line sink's LF.
template <TextSink Sink>
const char* translateBytes(const char* from, const char* to, Sink& sink) {
  for (const char* at = from; at < to; ++at) {
    if (*at == dos::kCr) continue;
    if (*at == dos::kLf) {
      if constexpr (kTakesOneLine<Sink>) {
        return at;
      } else {
        sink.endLine();
      }
    } else if (*at == dos::kCtrlZ) {
      return at;
    } else {
      *sink.out++ = *at;
    }
  }
  return nullptr;
}

// The narrow loop's step, for the chunk at `in`: nullptr to go on, else the
// Ctrl-Z (or sentinel) it stopped at, or a one-line sink's LF.
template <typename Narrow, TextSink Sink>
[[gnu::always_inline]] inline const char* translateChunk(const char* in, Sink& sink) {
  const auto chunk = Narrow::load(in);
  std::uint32_t stops = Narrow::matchAny(chunk, dos::kLf, dos::kCr, dos::kCtrlZ);
  if (stops == 0) {
    Narrow::store(sink.out, chunk);
    sink.out += scan::kChunkSize;
    return nullptr;
  }
  const char* from = in;  // the first byte not yet copied
  do {
    unsigned at_index = scan::firstHit(stops);
    const char* at = in + at_index;
    Narrow::store(sink.out, Narrow::load(from));
    sink.out += at - from;
    from = at + 1;
    stops &= stops - 1;
    if (*at == dos::kCr) {
      // Dropped; a CR LF inside the chunk is taken as one line end.
      if (*from != dos::kLf || at_index == scan::kChunkSize - 1) {
        if (*from != dos::kCr) continue;
        return translateBytes(from, in + scan::kChunkSize, sink);  // a run of CRs
      }
      ++from;
      stops &= stops - 1;
    } else if (*at != dos::kLf) {
      return at;
    }
    if constexpr (kTakesOneLine<Sink>) {
      return from - 1;  // the LF
    } else {
      sink.endLine();
    }
  } while (stops != 0);
  Narrow::store(sink.out, Narrow::load(from));
  sink.out += in + scan::kChunkSize - from;
  return nullptr;
}

template <typename Narrow, TextSink Sink>
const char* translateNarrow(const char* in, Sink& block_sink) {
  // A copy of the sink lives in registers: the bytes stored through its
  // pointer might otherwise be taken to change it.
  Sink sink = block_sink;
  const char* stop;
  while ((stop = translateChunk<Narrow>(in, sink)) == nullptr) in += scan::kChunkSize;
  block_sink = sink;
  return stop;
}

// Both halves of a wide chunk, the narrow way. Inlined, as is all that the
// wide loop calls: a call in its function makes the compiler give up the
// vector registers that hold the loop's constants, and make them anew for
// every chunk.
template <typename Narrow, LineSink Sink>
[[gnu::always_inline]] inline const char* translateWideChunkGenerally(const char* in, Sink& sink) {
  if (const char* stop = translateChunk<Narrow>(in, sink)) return stop;
  return translateChunk<Narrow>(in + scan::kChunkSize, sink);
}

// What a wide chunk's marks stand on, and what the sink makes of them.
template <LineSink Sink>
inline constexpr scan::JoinBytes kJoinBytes{dos::kLf, dos::kCr, Sink::kJoiner, Sink::kPad};
static_assert(scan::joinBytesCanBeTold({dos::kLf, dos::kCr, 0, 0}));

// The wide loop: runs of CR LF chunks go to the sink whole, and runs of
// chunks with LFs alone after them, the rest the narrow way, which ends at
// the block's sentinel.
template <typename Wide, LineSink Sink>
[[gnu::always_inline]] inline const char* translateWide(const char* in, Sink& block_sink) {
  constexpr unsigned kLastByte = scan::kWideChunkSize - 1;
  Sink sink = block_sink;  // in registers, as in translateNarrow()
  for (;; in += scan::kWideChunkSize) {
    // 1 when the last chunk taken ended in a CR, copied as it stands: this
    // chunk must begin with its LF.
    std::uint64_t cr_carried = 0;
    // The LFs of the last chunk taken. Its two highest bits, shifted to bits
    // 0 and 1, stand for the two bytes before this chunk, below this chunk's
    // own LFs shifted two places up: bit i then says that an LF stands two
    // bytes before byte i, so that the line before a CR LF at byte i is
    // empty. A chunk that ended "...\n\r" gives 0b01, one that ended
    // "...x\n" gives 0b10. Before the run's first chunk, an empty line so
    // far counts as an LF on the last byte before it.
    std::uint64_t last_line_ends = sink.lineIsEmpty() ? std::uint64_t{1} << kLastByte : 0;
    for (;;) {
      // The line ends kept as they stand since the last chunk with pads.
      std::uint64_t kept = 0;
      // A run of chunks whose every line end is a CR LF.
      for (;; in += scan::kWideChunkSize) {
        const scan::WideMasks masks = Wide::classify(in, dos::kLf, dos::kCr, dos::kCtrlZ);
        if (masks.any_third) break;  // a Ctrl-Z
        const std::uint64_t line_ends = masks.first;
        // Every LF after a CR, and every CR before an LF.
        if (((masks.second << 1) | cr_carried) != line_ends) break;
        const CrLfChunk chunk{in, line_ends, (line_ends << 2) | (last_line_ends >> (kLastByte - 1)),
                              0};
        CrLfEdit edit;
        if (!sink.template joinCrLfChunk<Wide>(chunk, edit)) break;
        // A column's LF at the chunk's first byte drops the CR carried from
        // the chunk before, last in `out`, or makes it the pad. Chunks with
        // pads, rare, are copied apart, so that the others pay nothing for
        // them.
        if (edit.pads == 0) [[likely]] {
          sink.out = Wide::template copyJoining<kJoinBytes<Sink>>(sink.out, in, edit.columns, 0);
          kept |= edit.kept;
        } else {
          sink.out =
              Wide::template copyJoining<kJoinBytes<Sink>>(sink.out, in, edit.columns, edit.pads);
          sink.template tookCrLfChunk<Wide>(chunk, edit, kept);
          kept = 0;
        }
        cr_carried = masks.second >> kLastByte;
        last_line_ends = line_ends;
      }
      sink.template endCrLfRun<Wide>(in, last_line_ends, kept);
      // Then a run of chunks with LFs alone, each CR still right before an
      // LF, in a loop of its own so that the one above keeps its registers.
      // An LF alone ends an empty line one byte after another.
      const char* const lone_run = in;
      for (;; in += scan::kWideChunkSize) {
        const scan::WideMasks masks = Wide::classify(in, dos::kLf, dos::kCr, dos::kCtrlZ);
        if (masks.any_third) break;
        const std::uint64_t line_ends = masks.first;
        const std::uint64_t after_cr = (masks.second << 1) | cr_carried;
        const std::uint64_t lone = line_ends & ~after_cr;
        if (lone == 0 || (after_cr & ~line_ends) != 0) break;
        const CrLfChunk chunk{
            in, line_ends,
            (((line_ends << 2) | (last_line_ends >> (kLastByte - 1))) & after_cr) |
                (((line_ends << 1) | (last_line_ends >> kLastByte)) & lone),
            lone};
        CrLfEdit edit;
        if (!sink.template joinCrLfChunk<Wide>(chunk, edit)) break;
        // A chunk of LFs alone, as in a book of them, has each LF made the
        // joiner on the way; others have their CR LFs' marks edited apart.
        if (after_cr == 0) {
          sink.out = Wide::template copyEditing<kJoinBytes<Sink>, true>(sink.out, in, edit.columns,
                                                                        edit.pads, lone, 0);
        } else {
          sink.out = Wide::template copyEditing<kJoinBytes<Sink>, false>(
              sink.out, in, edit.columns, edit.pads, lone, edit.kept);
        }
        sink.template tookCrLfChunk<Wide>(chunk, edit, 0);
        cr_carried = masks.second >> kLastByte;
        last_line_ends = line_ends;
      }
      if (in == lone_run) break;  // the chunk goes the narrow way
      sink.template endCrLfRun<Wide>(in, last_line_ends, 0);
    }
    // The kernel copied the chunk's last CR as it stands, last in `out`.
    KAVRO2CSV_INVARIANT(cr_carried == 0 || sink.out[-1] == dos::kCr);
    sink.out -= cr_carried;  // the narrow way drops that CR itself
    block_sink = sink;
    if (const char* stop = translateWideChunkGenerally<typename Wide::Narrow>(in, block_sink)) {
      return stop;
    }
    sink = block_sink;
  }
}

#if KAVRO2CSV_SCAN_WIDE
template <LineSink Sink>
KAVRO2CSV_AVX2 const char* translateAvx2(const char* in, Sink& sink) {
  return translateWide<scan::avx2::Kernels>(in, sink);
}

template <LineSink Sink>
KAVRO2CSV_AVX512 const char* translateAvx512(const char* in, Sink& sink) {
  return translateWide<scan::avx512::Kernels>(in, sink);
}
#endif

}  // namespace translation

// Translates the raw bytes from `in` on into `sink`, up to the Ctrl-Z
// sentinel after them or an earlier Ctrl-Z, and returns where it stopped.
// `path` must be one this processor has.
template <LineSink Sink>
const char* translateBlock(ScanPath path, const char* in, Sink& sink) {
#if KAVRO2CSV_SCAN_WIDE
  if (path == ScanPath::kAvx512) return translation::translateAvx512(in, sink);
  if (path == ScanPath::kAvx2) return translation::translateAvx2(in, sink);
#endif
  return scan::withNarrowKernels(path, [&](auto kernels) {
    return translation::translateNarrow<decltype(kernels)>(in, sink);
  });
}

// Translates the raw bytes from `in` on to `out` (moved past the text), up
// to the first LF, or the Ctrl-Z sentinel after them, or an earlier Ctrl-Z,
// and returns where it stopped. `out` needs room for the bytes up to there
// plus scan::kSlack. `path` must be one this processor has; its narrow
// kernels do it.
inline const char* translateLine(ScanPath path, const char* in, char*& out) {
  translation::OneLine line{out};
  const char* stop = scan::withNarrowKernels(path, [&](auto kernels) {
    return translation::translateNarrow<decltype(kernels)>(in, line);
  });
  // No more text than raw bytes, and a stop at an LF or a Ctrl-Z.
  KAVRO2CSV_INVARIANT(stop >= in && line.out >= out && line.out - out <= stop - in);
  KAVRO2CSV_INVARIANT(*stop == dos::kLf || *stop == dos::kCtrlZ);
  out = line.out;
  return stop;
}

}  // namespace kavro
