// SPDX-License-Identifier: MIT
// The scanning paths: each has a name and a test for whether this processor
// has it, and one picker chooses the one the tool runs.
//
// Every build has the portable path (plain C++); x86-64 builds also have
// sse2, avx2 and avx512, AArch64 builds neon. All are compiled into the one
// binary, and the processor decides at run time which of them can run.
// KAVRO2CSV_SCAN_PATH=<name> in the environment forces a path that this
// processor has; it changes which instructions produce the output, never the
// output.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

namespace kavro {

// In order from the plainest to the widest.
enum class ScanPath { kPortable, kSse2, kNeon, kAvx2, kAvx512 };

// "portable", "sse2", "neon", "avx2" or "avx512".
[[nodiscard]] std::string_view nameOf(ScanPath path);

// True when this build has the path and this processor its instructions.
[[nodiscard]] bool isSupported(ScanPath path);

// Every path that this processor can run, the portable one first, so that
// tests and benchmarks can try each.
[[nodiscard]] std::vector<ScanPath> supportedScanPaths();

// The path the tool runs, picked at the first call, for the whole run: the
// one KAVRO2CSV_SCAN_PATH names if this processor has it, else the widest
// that this processor has and runs fast.
[[nodiscard]] ScanPath pickScanPath();

// The same pick for `forced` as the value of KAVRO2CSV_SCAN_PATH (nullptr
// when it is not set). A name that is unknown, or of a path this processor
// lacks, is ignored.
[[nodiscard]] ScanPath pickScanPath(const char* forced);

inline std::ostream& operator<<(std::ostream& out, ScanPath path) { return out << nameOf(path); }

}  // namespace kavro
