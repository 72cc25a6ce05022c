// SPDX-License-Identifier: MIT
#include "scan/scan_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kavro {
namespace {

constexpr ScanPath kEveryPath[] = {ScanPath::kPortable, ScanPath::kSse2, ScanPath::kNeon,
                                   ScanPath::kAvx2, ScanPath::kAvx512};

// Lists the paths this processor has, which every test of a scanning loop
// runs on, and checks the list: the portable path first, the others in
// order, each path with a name of its own.
TEST(ScanPathTest, ListsThePathsOfThisProcessor) {
  const std::vector<ScanPath> supported = supportedScanPaths();
  std::string names;
  for (ScanPath path : supported) (names += ' ') += nameOf(path);
  std::printf("scanning paths of this processor:%s\n", names.c_str());

  ASSERT_FALSE(supported.empty());
  EXPECT_EQ(supported.front(), ScanPath::kPortable);
  EXPECT_TRUE(std::is_sorted(supported.begin(), supported.end()));
  for (ScanPath path : kEveryPath) {
    EXPECT_EQ(isSupported(path), std::count(supported.begin(), supported.end(), path) == 1) << path;
    for (ScanPath other : kEveryPath) {
      if (other != path) {
        EXPECT_NE(nameOf(path), nameOf(other));
      }
    }
  }
  EXPECT_TRUE(isSupported(pickScanPath()));
}

// KAVRO2CSV_SCAN_PATH forces a path this processor has, by its exact name;
// anything else leaves the pick as it is without it.
TEST(ScanPathTest, PicksThePathTheEnvironmentNames) {
  const ScanPath normal = pickScanPath(nullptr);
  EXPECT_TRUE(isSupported(normal));
  for (ScanPath path : kEveryPath) {
    const std::string name(nameOf(path));
    EXPECT_EQ(pickScanPath(name.c_str()), isSupported(path) ? path : normal) << name;
  }
  for (const char* ignored : {"", "AVX2", "sse", "avx2 ", " portable", "avx512\n", "baseline"}) {
    EXPECT_EQ(pickScanPath(ignored), normal) << '"' << ignored << '"';
  }
}

}  // namespace
}  // namespace kavro
