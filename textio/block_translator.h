// SPDX-License-Identifier: MIT
// The one translation of raw DOS text, many bytes at a time, on the scanning
// path it is given: translateBlock() takes a block into a LineSink, which
// makes of each line end what it needs; translateLine() takes one line, such
// as a name.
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
//   right before an LF and that hold no Ctrl-Z, and hands each to the sink,
//   which copies it to `out` as it edits it, by the wide path's kernels (a
//   CR LF is dropped or changed as the sink's line end needs), or declines
//   it; other chunks go the narrow way, on the wide path's narrow kernels.
//
// A CR LF may straddle two wide chunks: the CR is the last byte of one, the
// LF the first of the next. The sink copies such a CR as it stands, and the
// next chunk's edit may change it or drop it (scan/edit.h: the byte before a
// point on the first byte is the last one written); if the next chunk goes
// the narrow way, the wide loop takes the CR back out, since that way drops
// it itself.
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
// Wide chunks come in runs, each handed over as a WideChunk.
// editChunk<Wide, kEnds>(chunk) either copies the chunk to `out`, moving
// `out` past it, by the wide path's kernels (scan/kernels.h), with each of
// its line ends as the sink needs it, every CR last in the chunk as it stands
// and every other byte of text as it stands; or returns false, writing
// nothing, to decline it. kEnds says whether every line end of the chunk is a
// CR LF, or every one an LF alone, the chunk holding no CR. endRun<Wide>(last_line_ends) says that
// the run ended here, `out` past it, with the LFs of the last chunk it took (if it took none, an LF
// on the byte before it if lineIsEmpty() was true then, else none): past the last of them, the
// line's text was copied as it stands.
//
// For example, "A\r\nB\r\nC\r\n" has LFs at bytes 2, 5 and 8; a sink that
// ends every line with a TAB drops each CR and copies the chunk as
// "A\tB\tC\t".
struct WideChunk {
  // Where the chunk's 64 bytes stand in the book.
  const char* bytes;
  // The chunk's LFs, bit i for byte i.
  std::uint64_t line_ends;
  // Of them, those that end an empty line; other bits may be set too.
  std::uint64_t empty_ends;
  // Of them, those without a CR right before them.
  std::uint64_t lone;
};

// Whether a wide chunk's line ends are all CR LF, some of them LFs alone, or
// all of them LFs alone, with no CR in the chunk.
enum class WideLineEnds { kCrLf, kSomeAlone, kAllAlone };

template <typename Sink>
concept LineSink = TextSink<Sink> &&
    requires(Sink sink, const WideChunk& chunk, std::uint64_t mask) {
  requires !translation::kTakesOneLine<Sink>;
  sink.endLine();
  { sink.lineIsEmpty() } -> std::same_as<bool>;
  {
    sink.template editChunk<translation::AnyWideKernels, WideLineEnds::kCrLf>(chunk)
    } -> std::same_as<bool>;
  {
    sink.template editChunk<translation::AnyWideKernels, WideLineEnds::kSomeAlone>(chunk)
    } -> std::same_as<bool>;
  {
    sink.template editChunk<translation::AnyWideKernels, WideLineEnds::kAllAlone>(chunk)
    } -> std::same_as<bool>;
  sink.template endRun<translation::AnyWideKernels>(mask);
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

// The wide loop: runs of chunks whose every line end is a CR LF, and runs
// of chunks with LFs alone, go to the sink; the rest the narrow way, which
// ends at the block's sentinel.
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
      // A run of chunks whose every line end is a CR LF.
      for (;; in += scan::kWideChunkSize) {
        const scan::WideMasks masks = Wide::classify(in, dos::kLf, dos::kCr, dos::kCtrlZ);
        if (masks.any_third) [[unlikely]]
          break;  // a Ctrl-Z
        const std::uint64_t line_ends = masks.first;
        // Every LF after a CR, and every CR before an LF.
        if (((masks.second << 1) | cr_carried) != line_ends) [[unlikely]]
          break;
        const WideChunk chunk{in, line_ends, (line_ends << 2) | (last_line_ends >> (kLastByte - 1)),
                              0};
        if (!sink.template editChunk<Wide, WideLineEnds::kCrLf>(chunk)) break;
        cr_carried = masks.second >> kLastByte;
        last_line_ends = line_ends;
      }
      sink.template endRun<Wide>(last_line_ends);
      // Kept opaque, so that the compiler does not share the next loop's
      // first classify with this one's last, and so make the loop above go
      // through the head of the one below for every chunk.
      asm("" : "+r"(in));
      // Then a run of chunks with LFs alone, each CR still right before an
      // LF, in a loop of its own so that the one above keeps its registers.
      // An LF alone ends an empty line one byte after another. A chunk
      // without a CR, as every chunk of a book of LFs alone is, is the
      // sink's with all its line ends alone.
      const char* const lone_run = in;
      for (;; in += scan::kWideChunkSize) {
        const scan::WideMasks masks = Wide::classify(in, dos::kLf, dos::kCr, dos::kCtrlZ);
        if (masks.any_third) break;
        const std::uint64_t line_ends = masks.first;
        if ((masks.second | cr_carried) == 0) [[likely]] {
          const std::uint64_t empty_ends = ((line_ends << 1) | (last_line_ends >> kLastByte));
          const WideChunk chunk{in, line_ends, empty_ends & line_ends, line_ends};
          if (!sink.template editChunk<Wide, WideLineEnds::kAllAlone>(chunk)) break;
          last_line_ends = line_ends;
          continue;
        }
        const std::uint64_t after_cr = (masks.second << 1) | cr_carried;
        const std::uint64_t lone = line_ends & ~after_cr;
        if (lone == 0 || (after_cr & ~line_ends) != 0) break;
        const WideChunk chunk{
            in, line_ends,
            (((line_ends << 2) | (last_line_ends >> (kLastByte - 1))) & after_cr) |
                (((line_ends << 1) | (last_line_ends >> kLastByte)) & lone),
            lone};
        if (!sink.template editChunk<Wide, WideLineEnds::kSomeAlone>(chunk)) break;
        cr_carried = masks.second >> kLastByte;
        last_line_ends = line_ends;
      }
      if (in == lone_run) break;  // the chunk goes the narrow way
      sink.template endRun<Wide>(last_line_ends);
    }
    // The sink copied the chunk's last CR as it stands, last in `out`.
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

// As translateBlock(), on a wide path, which `path` must be, for a sink that
// only wide paths take: the narrow loops are not made for it.
template <LineSink Sink>
const char* translateWideBlock(ScanPath path, const char* in, Sink& sink) {
#if KAVRO2CSV_SCAN_WIDE
  KAVRO2CSV_INVARIANT(path == ScanPath::kAvx512 || path == ScanPath::kAvx2);
  if (path == ScanPath::kAvx512) return translation::translateAvx512(in, sink);
  return translation::translateAvx2(in, sink);
#else
  return translateBlock(path, in, sink);  // no wide path: never taken
#endif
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
