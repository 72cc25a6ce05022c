// SPDX-License-Identifier: MIT
// Names the scanning paths, says which this processor has, and picks one:
// the one place that reads KAVRO2CSV_SCAN_PATH.
#include "scan/scan_path.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>

#include "scan/common.h"

namespace kavro {
namespace {

bool always() { return true; }
bool never() { return false; }

#if KAVRO2CSV_SCAN_WIDE
// The instructions that the AVX2 path's target attribute allows (avx2.h).
bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// Those of the AVX-512 path (avx512.h); the compiler's check also asks
// whether the operating system saves the AVX-512 registers.
bool hasAvx512() {
  return hasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2");
}

// The first two generations of AMD's Zen have AVX2 but take hundreds of
// cycles for a bit deposit, which the AVX2 path does for every 64 bytes.
bool depositsSlowly() { return __builtin_cpu_is("znver1") || __builtin_cpu_is("znver2"); }
#else
bool hasAvx2() { return false; }
bool hasAvx512() { return false; }
bool depositsSlowly() { return false; }
#endif

struct PathEntry {
  ScanPath path;
  std::string_view name;
  bool (*supported)();  // false where this build lacks the path
};

// Every path, in the order of ScanPath.
constexpr PathEntry kPaths[] = {
    {ScanPath::kPortable, "portable", always},
    {ScanPath::kSse2, "sse2", KAVRO2CSV_SCAN_SSE2 ? always : never},
    {ScanPath::kNeon, "neon", KAVRO2CSV_SCAN_NEON ? always : never},
    {ScanPath::kAvx2, "avx2", hasAvx2},
    {ScanPath::kAvx512, "avx512", hasAvx512},
};

constexpr bool inOrder() {
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    if (static_cast<std::size_t>(kPaths[i].path) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "kPaths is indexed by ScanPath");

const PathEntry& entryOf(ScanPath path) { return kPaths[static_cast<std::size_t>(path)]; }

}  // namespace

std::string_view nameOf(ScanPath path) { return entryOf(path).name; }

bool isSupported(ScanPath path) { return entryOf(path).supported(); }

std::vector<ScanPath> supportedScanPaths() {
  std::vector<ScanPath> paths;
  for (const PathEntry& entry : kPaths) {
    if (entry.supported()) paths.push_back(entry.path);
  }
  return paths;
}

ScanPath pickScanPath(const char* forced) {
  if (forced != nullptr) {
    for (const PathEntry& entry : kPaths) {
      if (entry.name == forced && entry.supported()) return entry.path;
    }
  }
  if (isSupported(ScanPath::kAvx512)) return ScanPath::kAvx512;
  if (isSupported(ScanPath::kAvx2) && !depositsSlowly()) return ScanPath::kAvx2;
  if (isSupported(ScanPath::kSse2)) return ScanPath::kSse2;
  if (isSupported(ScanPath::kNeon)) return ScanPath::kNeon;
  return ScanPath::kPortable;
}

ScanPath pickScanPath() {
  static const ScanPath picked = pickScanPath(std::getenv("KAVRO2CSV_SCAN_PATH"));
  return picked;
}

}  // namespace kavro
