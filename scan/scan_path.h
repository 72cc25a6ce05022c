// SPDX-License-Identifier: MIT
// The scanning paths: each has a name, a test for whether this processor has
// it, and one picker chooses the one the tool runs.
//
// The baseline path is compiled for every processor of the build's kind and
// named after what it is there (sse2, neon or portable); the wide paths
// (avx2, avx512) exist on x86-64 and are taken only where the processor has
// their instructions.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

namespace kavro {

enum class ScanPath { kBaseline, kAvx2, kAvx512 };

// "sse2", "neon" or "portable" for the baseline, "avx2", "avx512".
[[nodiscard]] std::string_view nameOf(ScanPath path);

// True when this build has the path and this processor its instructions.
[[nodiscard]] bool isSupported(ScanPath path);

// Every path that this processor can run, the baseline first, so that tests
// and benchmarks can try each.
[[nodiscard]] std::vector<ScanPath> supportedScanPaths();

// The path the tool runs: the widest that this processor has and runs fast.
[[nodiscard]] ScanPath pickScanPath();

inline std::ostream& operator<<(std::ostream& out, ScanPath path) { return out << nameOf(path); }

}  // namespace kavro
