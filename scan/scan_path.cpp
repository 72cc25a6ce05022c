// SPDX-License-Identifier: MIT
// Names the scanning paths, says which this processor has, and picks one:
// the one place that reads KAVRO2CSV_SCAN_PATH, and words what it made of it.
#include "scan/scan_path.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "scan/common.h"

namespace kavro {
namespace {

bool always() { return true; }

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
  bool in_build;           // this build compiles the path
  bool (*on_processor)();  // this processor has its instructions
};

// Every path, in the order of ScanPath.
constexpr PathEntry kPaths[] = {
    {ScanPath::kPortable, "portable", true, always},
    {ScanPath::kSse2, "sse2", KAVRO2CSV_SCAN_SSE2 != 0, always},
    {ScanPath::kNeon, "neon", KAVRO2CSV_SCAN_NEON != 0, always},
    {ScanPath::kAvx2, "avx2", KAVRO2CSV_SCAN_WIDE != 0, hasAvx2},
    {ScanPath::kAvx512, "avx512", KAVRO2CSV_SCAN_WIDE != 0, hasAvx512},
};

constexpr bool inOrder() {
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    if (static_cast<std::size_t>(kPaths[i].path) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "kPaths is indexed by ScanPath");

const PathEntry& entryOf(ScanPath path) { return kPaths[static_cast<std::size_t>(path)]; }

// The path of that exact name, or nullptr.
const PathEntry* entryNamed(const char* name) {
  for (const PathEntry& entry : kPaths) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The path picked when none is forced.
ScanPath widestFastPath() {
  if (isSupported(ScanPath::kAvx512)) return ScanPath::kAvx512;
  if (isSupported(ScanPath::kAvx2) && !depositsSlowly()) return ScanPath::kAvx2;
  if (isSupported(ScanPath::kSse2)) return ScanPath::kSse2;
  if (isSupported(ScanPath::kNeon)) return ScanPath::kNeon;
  return ScanPath::kPortable;
}

// The variable's value as the notice quotes it: in double quotes, with a
// quote, a backslash and any byte that is not printable ASCII escaped, so
// that the notice stays one line of plain text.
std::string quoted(std::string_view value) {
  std::string text = "\"";
  for (const char byte : value) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      (text += '\\') += byte;
    } else if (code < 0x20 || code > 0x7e) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
      text += escaped;
    } else {
      text += byte;
    }
  }
  return text += '"';
}

}  // namespace

std::string_view nameOf(ScanPath path) { return entryOf(path).name; }

PathSupport supportOf(ScanPath path) {
  const PathEntry& entry = entryOf(path);
  if (!entry.in_build) return PathSupport::kBuildLacksIt;
  if (!entry.on_processor()) return PathSupport::kProcessorLacksIt;
  return PathSupport::kSupported;
}

std::string_view reasonOf(PathSupport support) {
  switch (support) {
    case PathSupport::kSupported:
      return "";
    case PathSupport::kBuildLacksIt:
      return "this build lacks it";
    case PathSupport::kProcessorLacksIt:
      return "this processor lacks it";
  }
  return "";
}

bool isSupported(ScanPath path) { return supportOf(path) == PathSupport::kSupported; }

std::vector<ScanPath> supportedScanPaths() {
  std::vector<ScanPath> paths;
  for (const PathEntry& entry : kPaths) {
    if (isSupported(entry.path)) paths.push_back(entry.path);
  }
  return paths;
}

std::string describeScanPaths() {
  std::string runs = "scanning paths:";
  std::string skipped;
  for (const PathEntry& entry : kPaths) {
    const PathSupport support = supportOf(entry.path);
    if (support == PathSupport::kSupported) {
      (runs += ' ') += entry.name;
    } else {
      skipped += skipped.empty() ? "; skipped: " : ", ";
      skipped += std::string(entry.name) + " (" + std::string(reasonOf(support)) + ")";
    }
  }
  return runs + skipped;
}

ScanPath pickScanPath(const char* forced) {
  const PathEntry* named = forced != nullptr ? entryNamed(forced) : nullptr;
  if (named != nullptr && isSupported(named->path)) return named->path;
  return widestFastPath();
}

std::string scanPathNotice(const char* forced) {
  if (forced == nullptr) return "";
  const std::string in_effect =
      "kavro2csv: scanning path " + std::string(nameOf(pickScanPath(forced)));
  const PathEntry* named = entryNamed(forced);
  if (named == nullptr) {
    return in_effect + " (KAVRO2CSV_SCAN_PATH " + quoted(forced) + " ignored: no such path)";
  }
  const PathSupport support = supportOf(named->path);
  if (support == PathSupport::kSupported) return in_effect + " (set by KAVRO2CSV_SCAN_PATH)";
  return in_effect + " (KAVRO2CSV_SCAN_PATH " + quoted(forced) +
         " ignored: " + std::string(reasonOf(support)) + ")";
}

std::string scanPathNotice() { return scanPathNotice(std::getenv("KAVRO2CSV_SCAN_PATH")); }

ScanPath pickScanPath() {
  static const ScanPath picked = pickScanPath(std::getenv("KAVRO2CSV_SCAN_PATH"));
  return picked;
}

}  // namespace kavro
