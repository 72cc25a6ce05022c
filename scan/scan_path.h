// SPDX-License-Identifier: MIT
// The scanning paths: each has a name and a test for whether this processor
// has it, and one picker chooses the one the tool runs.
//
// Every build has the portable path (plain C++); x86-64 builds also have
// sse2, avx2 and avx512, AArch64 builds neon. All are compiled into the one
// binary, and the processor decides at run time which of them can run.
// KAVRO2CSV_SCAN_PATH=<name> in the environment forces a path that this
// processor has; it changes which instructions produce the output, never the
// output. When it is set, the tool says on standard error which path is in
// effect, and why the name was ignored if it was.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// In order from the plainest to the widest.
enum class ScanPath { kPortable, kSse2, kNeon, kAvx2, kAvx512 };

// "portable", "sse2", "neon", "avx2" or "avx512".
[[nodiscard]] std::string_view nameOf(ScanPath path);

// Whether a path can run here, and if not, what lacks it.
enum class PathSupport { kSupported, kBuildLacksIt, kProcessorLacksIt };

[[nodiscard]] PathSupport supportOf(ScanPath path);

// Why a path cannot run here, in plain English ("this processor lacks it"),
// for tests, the fuzzer and the tool's notice; empty for kSupported.
[[nodiscard]] std::string_view reasonOf(PathSupport support);

// True when this build has the path and this processor its instructions.
[[nodiscard]] bool isSupported(ScanPath path);

// Every path that this processor can run, the portable one first, so that
// tests and benchmarks can try each.
[[nodiscard]] std::vector<ScanPath> supportedScanPaths();

// One line for tests and the fuzzer: the paths they run on, and those they
// skip with the reason, such as
// "scanning paths: portable sse2 avx2; skipped: neon (this build lacks it),
// avx512 (this processor lacks it)".
[[nodiscard]] std::string describeScanPaths();

// The path the tool runs, picked at the first call, for the whole run: the
// one KAVRO2CSV_SCAN_PATH names if this processor has it, else the widest
// that this processor has and runs fast.
[[nodiscard]] ScanPath pickScanPath();

// The same pick for `forced` as the value of KAVRO2CSV_SCAN_PATH (nullptr
// when it is not set). A name that is unknown, or of a path this processor
// lacks, is ignored.
[[nodiscard]] ScanPath pickScanPath(const char* forced);

// The line (without its line end) that the tool writes on standard error
// when KAVRO2CSV_SCAN_PATH is set: the path in effect and, when the name was
// ignored, why. Empty when the variable is not set: the tool then writes
// nothing there. For example:
//   kavro2csv: scanning path avx2 (set by KAVRO2CSV_SCAN_PATH)
//   kavro2csv: scanning path avx2 (KAVRO2CSV_SCAN_PATH "avx512" ignored: this processor lacks it)
//   kavro2csv: scanning path avx2 (KAVRO2CSV_SCAN_PATH "sse" ignored: no such path)
[[nodiscard]] std::string scanPathNotice();

// The same line for `forced` as the value of KAVRO2CSV_SCAN_PATH.
[[nodiscard]] std::string scanPathNotice(const char* forced);

inline std::ostream& operator<<(std::ostream& out, ScanPath path) { return out << nameOf(path); }

}  // namespace kavro
