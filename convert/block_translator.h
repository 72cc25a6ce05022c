// SPDX-License-Identifier: MIT
// translateBlock(): translates a block of raw DOS text into a LineSink, many
// bytes at a time, on the scanning path it is given.
//
// The rules are the reader's (textio/text_reader.h): the text ends at its
// first Ctrl-Z, every CR is dropped, every other byte is kept, and an LF ends
// a line. Text goes to `sink.out`; the sink is told of each line end instead
// of being given the LF.
//
// Three loops do it, all here:
// - the baseline loop takes 32-byte chunks at a fixed stride, so that the
//   next load never waits for the outcome of this one, and copies each run of
//   text between stops with one chunk store, its surplus overwritten by what
//   follows;
// - the byte loop takes what the baseline loop finds awkward (a run of CRs);
// - the wide loop (AVX2, AVX-512) takes 64-byte chunks whose every line end
//   is a CR LF and that hold no Ctrl-Z: the sink decides which line ends are
//   joined (the CR becomes its joiner, the LF goes) and which stay CR LF, and
//   the chunk is copied so in one go. Other chunks go the baseline way.
//
// A CR LF may straddle two wide chunks: the CR is the last byte of one, the
// LF the first of the next. The wide loop alone deals with it: the CR is
// copied as it stands, and then either the next chunk joins its LF into it
// (the CR becomes the joiner: copyJoining() joins a mark on its first byte
// into the byte before `out`) or keeps it, or, if the next chunk goes the
// baseline way, the CR is taken back out, since that way drops it itself.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "scan/avx2.h"
#include "scan/avx512.h"
#include "scan/baseline.h"
#include "scan/scan_path.h"

namespace kavro {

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
// the chunk. endCrLfRun(from, to) then ends a run that took the raw bytes
// [from, to), every line end in them a CR LF, kept whole or joined into one
// byte. For example, at an entry's first line, "A\r\nB\r\nC\r\n" has LFs at
// bytes 2, 5 and 8; RecordBuilder joins the first two, and the chunk is
// copied as "A,B,C\r\n".
template <typename Sink>
concept LineSink = requires(Sink sink, const char* in, std::uint64_t mask, std::uint64_t& joins) {
  requires std::same_as<decltype(sink.out), char*>;
  { Sink::kJoiner } -> std::convertible_to<char>;
  sink.endLine();
  { sink.lineIsEmpty() } -> std::same_as<bool>;
  { sink.template joinCrLfChunk<scan::NoWidePath>(mask, mask, joins) } -> std::same_as<bool>;
  sink.endCrLfRun(in, in);
};

namespace translation {

// The byte loop, for the bytes in [from, to): nullptr when it took them all,
// else the Ctrl-Z it stopped at.
template <LineSink Sink>
const char* translateBytes(const char* from, const char* to, Sink& sink) {
  for (const char* at = from; at < to; ++at) {
    if (*at == '\r') continue;
    if (*at == '\n') {
      sink.endLine();
    } else if (*at == '\x1a') {
      return at;
    } else {
      *sink.out++ = *at;
    }
  }
  return nullptr;
}

// The baseline loop's step, for the chunk at `in`: nullptr to go on, else the
// Ctrl-Z (or sentinel) it stopped at.
template <LineSink Sink>
[[gnu::always_inline]] inline const char* translateChunk(const char* in, Sink& sink) {
  scan::Chunk chunk = scan::load(in);
  std::uint32_t stops = scan::matchAny(chunk, '\n', '\r', '\x1a');
  if (stops == 0) {
    scan::store(sink.out, chunk);
    sink.out += scan::kChunkSize;
    return nullptr;
  }
  const char* from = in;  // the first byte not yet copied
  do {
    unsigned at_index = scan::firstHit(stops);
    const char* at = in + at_index;
    scan::store(sink.out, scan::load(from));
    sink.out += at - from;
    from = at + 1;
    stops &= stops - 1;
    if (*at == '\r') {
      // Dropped; a CR LF inside the chunk is taken as one line end.
      if (*from != '\n' || at_index == scan::kChunkSize - 1) {
        if (*from != '\r') continue;
        return translateBytes(from, in + scan::kChunkSize, sink);  // a run of CRs
      }
      ++from;
      stops &= stops - 1;
    } else if (*at != '\n') {
      return at;
    }
    sink.endLine();
  } while (stops != 0);
  scan::store(sink.out, scan::load(from));
  sink.out += in + scan::kChunkSize - from;
  return nullptr;
}

template <LineSink Sink>
const char* translateBaseline(const char* in, Sink& block_sink) {
  // A copy of the sink lives in registers: the bytes stored through its
  // pointer might otherwise be taken to change it.
  Sink sink = block_sink;
  const char* stop;
  while ((stop = translateChunk(in, sink)) == nullptr) in += scan::kChunkSize;
  block_sink = sink;
  return stop;
}

// Both halves of a wide chunk, the baseline way.
template <LineSink Sink>
[[gnu::noinline]] const char* translateWideChunkGenerally(const char* in, Sink& sink) {
  if (const char* stop = translateChunk(in, sink)) return stop;
  return translateChunk(in + scan::kChunkSize, sink);
}

// The wide loop: runs of CR LF chunks go to the sink whole, the rest the
// baseline way, which ends at the block's sentinel.
template <typename Wide, LineSink Sink>
[[gnu::always_inline]] inline const char* translateWide(const char* in, Sink& block_sink) {
  constexpr unsigned kLastByte = scan::kWideChunkSize - 1;
  Sink sink = block_sink;  // in registers, as in translateBaseline()
  for (;; in += scan::kWideChunkSize) {
    const char* run_from = in;
    // 1 when the last chunk taken ended in a CR, copied as it stands: this
    // chunk must begin with its LF.
    std::uint64_t cr_carried = 0;
    // The LFs of the last two bytes before this chunk, as bits 0 and 1: an
    // LF two bytes before a CR LF means the line between is empty. At the
    // start of a run, an empty line so far counts as an LF just before.
    std::uint64_t ends_before = sink.lineIsEmpty() ? 2 : 0;
    for (;; in += scan::kWideChunkSize) {
      const scan::WideMasks masks = Wide::classify(in);
      if (masks.sub) break;
      // Every LF after a CR, and every CR before an LF.
      if (((masks.crs << 1) | cr_carried) != masks.line_ends) break;
      // An LF here closes an empty line where one stands two bytes before.
      const std::uint64_t ends_two_before = (masks.line_ends << 2) | ends_before;
      std::uint64_t joins;
      if (!sink.template joinCrLfChunk<Wide>(masks.line_ends, ends_two_before, joins)) break;
      // An LF joined at the chunk's first byte turns the CR carried from the
      // chunk before, last in `out`, into the joiner.
      sink.out += Wide::copyJoining(sink.out, in, joins, Sink::kJoiner);
      cr_carried = masks.crs >> kLastByte;
      ends_before = masks.line_ends >> (kLastByte - 1);
    }
    sink.out -= cr_carried;  // the baseline way drops that CR itself
    sink.endCrLfRun(run_from, in - cr_carried);
    block_sink = sink;
    if (const char* stop = translateWideChunkGenerally(in, block_sink)) return stop;
    sink = block_sink;
  }
}

template <LineSink Sink>
KAVRO2CSV_AVX2 const char* translateAvx2(const char* in, Sink& sink) {
  return translateWide<scan::Avx2>(in, sink);
}

template <LineSink Sink>
KAVRO2CSV_AVX512 const char* translateAvx512(const char* in, Sink& sink) {
  return translateWide<scan::Avx512>(in, sink);
}

}  // namespace translation

// Translates the raw bytes from `in` on into `sink`, up to the Ctrl-Z
// sentinel after them or an earlier Ctrl-Z, and returns where it stopped.
// `path` must be one this processor has.
template <LineSink Sink>
const char* translateBlock(ScanPath path, const char* in, Sink& sink) {
  if constexpr (scan::Avx512::kAvailable) {
    if (path == ScanPath::kAvx512) return translation::translateAvx512(in, sink);
  }
  if constexpr (scan::Avx2::kAvailable) {
    if (path == ScanPath::kAvx2) return translation::translateAvx2(in, sink);
  }
  return translation::translateBaseline(in, sink);
}

}  // namespace kavro
