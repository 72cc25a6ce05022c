// SPDX-License-Identifier: MIT
// translateBlock(): translates a block of raw DOS text into a LineSink, many
// bytes at a time, on the scanning path it is given.
//
// The rules are the reader's (textio/text_reader.h): the text ends at its
// first Ctrl-Z, every CR is dropped, every other byte is kept, and an LF ends
// a line. Text goes to `sink.out`; the sink is told of each line end instead
// of being given the LF.
//
// Three loops do it, all here, each a template over a path's kernels
// (scan/kernels.h), so that every path has its own instantiations:
// - the narrow loop (portable, SSE2, NEON) takes 32-byte chunks at a fixed
//   stride, so that the next load never waits for the outcome of this one,
//   and copies each run of text between stops with one chunk store, its
//   surplus overwritten by what follows;
// - the byte loop takes what the narrow loop finds awkward (a run of CRs);
// - the wide loop (AVX2, AVX-512) takes 64-byte chunks whose every line end
//   is a CR LF and that hold no Ctrl-Z: the sink decides which line ends are
//   joined (the CR becomes its joiner, the LF goes) and which stay CR LF, and
//   the chunk is copied so in one go. Other chunks go the narrow way, on the
//   wide path's narrow kernels.
//
// A CR LF may straddle two wide chunks: the CR is the last byte of one, the
// LF the first of the next. The wide loop alone deals with it: the CR is
// copied as it stands, and then either the next chunk joins its LF into it
// (the CR becomes the joiner: copyJoining() joins a mark on its first byte
// into the byte before `out`) or keeps it, or, if the next chunk goes the
// narrow way, the CR is taken back out, since that way drops it itself.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "scan/kernels.h"
#include "scan/scan_path.h"
#include "textio/dos_bytes.h"

namespace kavro {

namespace translation {
// Stands for any wide path's kernels where LineSink names them.
struct AnyWideKernels {};
}  // namespace translation

// What translateBlock() needs of whoever takes the text.
//
// `out` is where text goes; it needs room for the block's bytes plus
// scan::kSlack, besides what endLine() adds, and whatever lies past the bytes
// written is scratch. lineIsEmpty() says that no text of the current line has
// been taken yet.
//
// Within a run of wide chunks, the sink keeps `out` only.
// joinCrLfChunk<Wide>(line_ends, ends_two_before, joins) is given the LFs of
// a chunk (bit i for byte i; each LF comes right after a CR) and the places
// with an LF two bytes before them (so an LF there ends an empty line); it
// sets `joins` to the LFs to join with kJoiner, or returns false to decline
// the chunk. endCrLfRun<Wide>(from, to) then ends a run that took the raw
// bytes [from, to), every line end in them a CR LF, kept whole or joined into
// one byte. Both are given the wide path's kernels (scan/kernels.h). For
// example, at an entry's first line, "A\r\nB\r\nC\r\n" has LFs at bytes 2, 5
// and 8; RecordBuilder joins the first two, and the chunk is copied as
// "A,B,C\r\n".
template <typename Sink>
concept LineSink = requires(Sink sink, const char* in, std::uint64_t mask, std::uint64_t& joins) {
  requires std::same_as<decltype(sink.out), char*>;
  { Sink::kJoiner } -> std::convertible_to<char>;
  sink.endLine();
  { sink.lineIsEmpty() } -> std::same_as<bool>;
  {
    sink.template joinCrLfChunk<translation::AnyWideKernels>(mask, mask, joins)
    } -> std::same_as<bool>;
  sink.template endCrLfRun<translation::AnyWideKernels>(in, in);
};

namespace translation {

// The byte loop, for the bytes in [from, to): nullptr when it took them all,
// else the Ctrl-Z it stopped at.
template <LineSink Sink>
const char* translateBytes(const char* from, const char* to, Sink& sink) {
  for (const char* at = from; at < to; ++at) {
    if (*at == dos::kCr) continue;
    if (*at == dos::kLf) {
      sink.endLine();
    } else if (*at == dos::kCtrlZ) {
      return at;
    } else {
      *sink.out++ = *at;
    }
  }
  return nullptr;
}

// The narrow loop's step, for the chunk at `in`: nullptr to go on, else the
// Ctrl-Z (or sentinel) it stopped at.
template <typename Narrow, LineSink Sink>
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
    sink.endLine();
  } while (stops != 0);
  Narrow::store(sink.out, Narrow::load(from));
  sink.out += in + scan::kChunkSize - from;
  return nullptr;
}

template <typename Narrow, LineSink Sink>
const char* translateNarrow(const char* in, Sink& block_sink) {
  // A copy of the sink lives in registers: the bytes stored through its
  // pointer might otherwise be taken to change it.
  Sink sink = block_sink;
  const char* stop;
  while ((stop = translateChunk<Narrow>(in, sink)) == nullptr) in += scan::kChunkSize;
  block_sink = sink;
  return stop;
}

// Both halves of a wide chunk, the narrow way.
template <typename Narrow, LineSink Sink>
[[gnu::noinline]] const char* translateWideChunkGenerally(const char* in, Sink& sink) {
  if (const char* stop = translateChunk<Narrow>(in, sink)) return stop;
  return translateChunk<Narrow>(in + scan::kChunkSize, sink);
}

// The wide loop: runs of CR LF chunks go to the sink whole, the rest the
// narrow way, which ends at the block's sentinel.
template <typename Wide, LineSink Sink>
[[gnu::always_inline]] inline const char* translateWide(const char* in, Sink& block_sink) {
  constexpr unsigned kLastByte = scan::kWideChunkSize - 1;
  Sink sink = block_sink;  // in registers, as in translateNarrow()
  for (;; in += scan::kWideChunkSize) {
    const char* run_from = in;
    // 1 when the last chunk taken ended in a CR, copied as it stands: this
    // chunk must begin with its LF.
    std::uint64_t cr_carried = 0;
    // The LFs of the last two bytes before this chunk: bit 0 for the byte
    // two before it, bit 1 for the byte just before. A chunk that ended
    // "...\n\r" gives 0b01, one that ended "...x\n" gives 0b10. Below the
    // chunk's own LFs shifted two places up, bit i then says that an LF
    // stands two bytes before byte i: before a CR LF, the line between is
    // empty. At the start of a run, an empty line so far counts as an LF
    // just before.
    std::uint64_t ends_before = sink.lineIsEmpty() ? 2 : 0;
    for (;; in += scan::kWideChunkSize) {
      const scan::WideMasks masks = Wide::classify(in, dos::kLf, dos::kCr, dos::kCtrlZ);
      if (masks.any_third) break;  // a Ctrl-Z
      const std::uint64_t line_ends = masks.first;
      // Every LF after a CR, and every CR before an LF.
      if (((masks.second << 1) | cr_carried) != line_ends) break;
      // An LF here closes an empty line where one stands two bytes before.
      const std::uint64_t ends_two_before = (line_ends << 2) | ends_before;
      std::uint64_t joins;
      if (!sink.template joinCrLfChunk<Wide>(line_ends, ends_two_before, joins)) break;
      // An LF joined at the chunk's first byte turns the CR carried from the
      // chunk before, last in `out`, into the joiner.
      sink.out += Wide::copyJoining(sink.out, in, joins, Sink::kJoiner);
      cr_carried = masks.second >> kLastByte;
      ends_before = line_ends >> (kLastByte - 1);
    }
    sink.out -= cr_carried;  // the narrow way drops that CR itself
    sink.template endCrLfRun<Wide>(run_from, in - cr_carried);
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

}  // namespace kavro
