// SPDX-License-Identifier: MIT
// Names the scanning paths, says which this processor has, and picks one.
#include "scan/scan_path.h"

#include "scan/avx2.h"
#include "scan/avx512.h"
#include "scan/baseline.h"

namespace kavro {
namespace {

// The first two generations of AMD's Zen have AVX2 but take hundreds of
// cycles for a bit deposit, which the AVX2 path does for every 64 bytes.
bool depositsSlowly() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_is("znver1") || __builtin_cpu_is("znver2");
#else
  return false;
#endif
}

}  // namespace

std::string_view nameOf(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx2:
      return "avx2";
    case ScanPath::kAvx512:
      return "avx512";
    case ScanPath::kBaseline:
      break;
  }
  return scan::kPathName;
}

bool isSupported(ScanPath path) {
  switch (path) {
    case ScanPath::kAvx2:
      return scan::Avx2::kAvailable && scan::Avx2::supported();
    case ScanPath::kAvx512:
      return scan::Avx512::kAvailable && scan::Avx512::supported();
    case ScanPath::kBaseline:
      break;
  }
  return true;
}

std::vector<ScanPath> supportedScanPaths() {
  std::vector<ScanPath> paths;
  for (ScanPath path : {ScanPath::kBaseline, ScanPath::kAvx2, ScanPath::kAvx512}) {
    if (isSupported(path)) paths.push_back(path);
  }
  return paths;
}

ScanPath pickScanPath() {
  if (isSupported(ScanPath::kAvx512)) return ScanPath::kAvx512;
  if (isSupported(ScanPath::kAvx2) && !depositsSlowly()) return ScanPath::kAvx2;
  return ScanPath::kBaseline;
}

}  // namespace kavro
