// SPDX-License-Identifier: MIT
// Every scanning path's kernels, and the one switch from a ScanPath to the
// narrow kernels it scans with.
//
// A path's kernels are a type (portable::Kernels, sse2::Kernels...), which
// the loops above take as a template argument: each path has instantiations
// of its own, all in the one binary.
#pragma once

#include "scan/avx2.h"
#include "scan/avx512.h"
#include "scan/common.h"
#include "scan/neon.h"
#include "scan/portable.h"
#include "scan/scan_path.h"
#include "scan/sse2.h"

namespace kavro::scan {

// Returns use(kernels) for the narrow kernels of `path`, which this build
// must have: a wide path's are those it leaves other chunks to.
template <typename Use>
decltype(auto) withNarrowKernels(ScanPath path, Use&& use) {
  switch (path) {
#if KAVRO2CSV_SCAN_WIDE
    case ScanPath::kAvx512:
      return use(avx512::Kernels::Narrow{});
    case ScanPath::kAvx2:
      return use(avx2::Kernels::Narrow{});
#endif
#if KAVRO2CSV_SCAN_SSE2
    case ScanPath::kSse2:
      return use(sse2::Kernels{});
#endif
#if KAVRO2CSV_SCAN_NEON
    case ScanPath::kNeon:
      return use(neon::Kernels{});
#endif
    default:
      return use(portable::Kernels{});
  }
}

}  // namespace kavro::scan
