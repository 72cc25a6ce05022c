// SPDX-License-Identifier: MIT
#include "scan/scan_path.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {
namespace {

// Every path and its name as the README, the manual pages and HACKING.md
// give it to users for KAVRO2CSV_SCAN_PATH.
struct NamedPath {
  ScanPath path;
  std::string_view name;
};
constexpr NamedPath kDocumentedNames[] = {
    {ScanPath::kPortable, "portable"}, {ScanPath::kSse2, "sse2"},     {ScanPath::kNeon, "neon"},
    {ScanPath::kAvx2, "avx2"},         {ScanPath::kAvx512, "avx512"},
};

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
  for (const NamedPath& named : kDocumentedNames) {
    EXPECT_EQ(nameOf(named.path), named.name);
    EXPECT_EQ(isSupported(named.path),
              std::count(supported.begin(), supported.end(), named.path) == 1)
        << named.name;
  }
  EXPECT_TRUE(isSupported(pickScanPath()));
}

// KAVRO2CSV_SCAN_PATH forces a path this processor has, by its exact name;
// anything else leaves the pick as it is without it.
TEST(ScanPathTest, PicksThePathTheEnvironmentNames) {
  const ScanPath normal = pickScanPath(nullptr);
  EXPECT_TRUE(isSupported(normal));
  for (const NamedPath& named : kDocumentedNames) {
    EXPECT_EQ(pickScanPath(std::string(named.name).c_str()),
              isSupported(named.path) ? named.path : normal)
        << named.name;
  }
  for (const char* ignored : {"", "AVX2", "sse", "avx2 ", " portable", "avx512\n", "baseline"}) {
    EXPECT_EQ(pickScanPath(ignored), normal) << '"' << ignored << '"';
  }
}

// What the environment variable does is seen only where the pick is made
// for the first time: in a process of its own, this test program started
// again, with KAVRO2CSV_SCAN_PATH set and this test alone to run. There the
// test, told so by KAVRO2CSV_TEST_REPORT_PICK, prints the path it picked.
TEST(ScanPathTest, TheVariableForcesThePathOfAFreshProcess) {
  if (std::getenv("KAVRO2CSV_TEST_REPORT_PICK") != nullptr) {
    std::printf("picked %s\n", std::string(nameOf(pickScanPath())).c_str());
    return;
  }
#if KAVRO2CSV_CROSS_TESTS
  GTEST_SKIP() << "an emulator runs these tests, and cannot start this program again";
#endif
  if (pickScanPath(nullptr) == ScanPath::kPortable) {
    GTEST_SKIP() << "the portable path is the only one here, forced or not";
  }
  const std::string forced = "portable";
  const std::string filter = std::string("--gtest_filter=") +
                             ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                             "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    setenv("KAVRO2CSV_SCAN_PATH", forced.c_str(), 1);
    setenv("KAVRO2CSV_TEST_REPORT_PICK", "1", 1);
    // This test alone, whole, and no report file of the parent's overwritten.
    for (const char* gtest : {"GTEST_OUTPUT", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
      unsetenv(gtest);
    }
    execl("/proc/self/exe", "unit_tests", filter.c_str(), nullptr);
    std::printf("cannot start /proc/self/exe again: %s\n", std::strerror(errno));
    std::fflush(stdout);
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char bytes[4096];
  for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;) output.append(bytes, n);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::size_t picked = output.find("picked ");
  ASSERT_NE(picked, std::string::npos) << "the child did not say what it picked:\n" << output;
  EXPECT_EQ(output.substr(picked, output.find('\n', picked) - picked), "picked " + forced)
      << "with KAVRO2CSV_SCAN_PATH=" << forced;
}

}  // namespace
}  // namespace kavro
