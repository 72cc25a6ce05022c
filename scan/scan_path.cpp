// SPDX-License-Identifier: MIT
// Names the scanning paths, says which this processor has, and picks one:
// the one place that reads KAVRO2CSV_SCAN_PATH.
#include "scan/scan_path.h"

#include <cstdlib>

#include "scan/avx2.h"
#include "scan/avx512.h"
#include "scan/neon.h"
#include "scan/portable.h"
#include "scan/sse2.h"

namespace kavro {
namespace {

struct PathEntry {
  ScanPath path;
  std::string_view name;
  bool (*supported)();  // false too where this build lacks the path
};

// Every path, in the order of ScanPath.
constexpr PathEntry kPaths[] = {
    {ScanPath::kPortable, "portable", scan::portable::supported},
    {ScanPath::kSse2, "sse2", scan::sse2::supported},
    {ScanPath::kNeon, "neon", scan::neon::supported},
    {ScanPath::kAvx2, "avx2", scan::avx2::supported},
    {ScanPath::kAvx512, "avx512", scan::avx512::supported},
};

const PathEntry& entryOf(ScanPath path) { return kPaths[static_cast<int>(path)]; }

// The first two generations of AMD's Zen have AVX2 but take hundreds of
// cycles for a bit deposit, which the AVX2 path does for every 64 bytes.
bool depositsSlowly() {
#if KAVRO2CSV_SCAN_WIDE
  __builtin_cpu_init();
  return __builtin_cpu_is("znver1") || __builtin_cpu_is("znver2");
#else
  return false;
#endif
}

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
