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
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "scan/common.h"

#if KAVRO2CSV_SCAN_WIDE
#include <cpuid.h>

#include <cstdint>
#endif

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

// Why a path is skipped, as tests, the fuzzer and the tool's notice say it.
std::string_view reasonLiteral(PathSupport support) {
  switch (support) {
    case PathSupport::kSupported:
      return "";
    case PathSupport::kBuildLacksIt:
      return "this build lacks it";
    case PathSupport::kProcessorLacksIt:
      return "this processor lacks it";
  }
  return "?";
}

// Lists the paths this processor has, which every test of a scanning loop
// runs on, and those it skips with the reason; and checks the list: the
// portable path first, the others in order, each path with a name of its
// own, and a reason for every path left out.
TEST(ScanPathTest, ListsThePathsOfThisProcessor) {
  std::printf("%s\n", describeScanPaths().c_str());
  const std::vector<ScanPath> supported = supportedScanPaths();
  ASSERT_FALSE(supported.empty());
  EXPECT_EQ(supported.front(), ScanPath::kPortable);
  EXPECT_TRUE(std::is_sorted(supported.begin(), supported.end()));
  std::string runs = "scanning paths:";
  std::string skipped;
  for (const NamedPath& named : kDocumentedNames) {
    EXPECT_EQ(nameOf(named.path), named.name);
    const PathSupport support = supportOf(named.path);
    EXPECT_EQ(isSupported(named.path), support == PathSupport::kSupported) << named.name;
    EXPECT_EQ(isSupported(named.path),
              std::count(supported.begin(), supported.end(), named.path) == 1)
        << named.name;
    EXPECT_EQ(reasonOf(support), reasonLiteral(support)) << named.name;
    if (support == PathSupport::kSupported) {
      (runs += ' ') += named.name;
    } else {
      skipped += skipped.empty() ? "; skipped: " : ", ";
      skipped += std::string(named.name) + " (" + std::string(reasonLiteral(support)) + ")";
    }
  }
  EXPECT_EQ(describeScanPaths(), runs + skipped);
  EXPECT_TRUE(isSupported(pickScanPath()));
#if KAVRO2CSV_SCAN_SSE2
  EXPECT_EQ(supportOf(ScanPath::kNeon), PathSupport::kBuildLacksIt);
#endif
}

#if KAVRO2CSV_SCAN_WIDE
// What an x86 processor has, read from cpuid and xgetbv here, apart from
// scan_path.cpp, which asks the compiler's runtime: so that a pick that drifts
// from the documented order, or a feature test that asks too much or too
// little, shows on each processor the tests run on (CI's qemu models too).
struct X86Features {
  bool avx2 = false;             // AVX2, BMI1, BMI2 and POPCNT, the YMM registers saved
  bool avx512 = false;           // besides: AVX-512 F, BW and VBMI2, the ZMM registers saved
  bool deposits_slowly = false;  // AMD family 17h: Zen 1 and 2
  std::string text;
};

X86Features x86Features() {
  X86Features features;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return features;
  const unsigned highest = a;
  const bool amd = b == 0x68747541 && d == 0x69746e65 && c == 0x444d4163;  // "AuthenticAMD"
  __get_cpuid(1, &a, &b, &c, &d);
  const unsigned base_family = (a >> 8) & 0xf;
  const unsigned family = base_family + (base_family == 0xf ? (a >> 20) & 0xff : 0);
  const bool popcnt = (c >> 23) & 1;
  const bool osxsave = (c >> 27) & 1;
  std::uint64_t xcr0 = 0;
  if (osxsave) {
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = (std::uint64_t{high} << 32) | low;
  }
  unsigned b7 = 0, c7 = 0;
  if (highest >= 7) __cpuid_count(7, 0, a, b7, c7, d);
  const bool ymm_saved = (xcr0 & 0x6) == 0x6;
  const bool zmm_saved = (xcr0 & 0xe6) == 0xe6;
  const bool avx2 = (b7 >> 5) & 1, bmi1 = (b7 >> 3) & 1, bmi2 = (b7 >> 8) & 1;
  const bool avx512f = (b7 >> 16) & 1, avx512bw = (b7 >> 30) & 1, vbmi2 = (c7 >> 6) & 1;
  features.avx2 = avx2 && bmi1 && bmi2 && popcnt && ymm_saved;
  features.avx512 = features.avx2 && avx512f && avx512bw && vbmi2 && zmm_saved;
  features.deposits_slowly = amd && family == 0x17;
  features.text = "cpuid: family " + std::to_string(family) + (amd ? " AMD" : "") + ", avx2+bmi " +
                  std::to_string(features.avx2) + ", avx512 bw+vbmi2 " +
                  std::to_string(features.avx512);
  return features;
}
#endif

// The path picked when none is forced is the first the README names that
// this processor has: AVX-512 (BW and VBMI2), else AVX2 with BMI2 but not on
// AMD's Zen 1 and 2, else SSE2 or NEON, else portable.
TEST(ScanPathTest, PicksTheFirstPathOfTheDocumentedOrder) {
#if KAVRO2CSV_SCAN_WIDE
  const X86Features has = x86Features();
  std::printf("%s\n", has.text.c_str());
  EXPECT_EQ(isSupported(ScanPath::kAvx2), has.avx2) << has.text;
  EXPECT_EQ(isSupported(ScanPath::kAvx512), has.avx512) << has.text;
  const ScanPath expected = has.avx512                         ? ScanPath::kAvx512
                            : has.avx2 && !has.deposits_slowly ? ScanPath::kAvx2
                                                               : ScanPath::kSse2;
#elif KAVRO2CSV_SCAN_SSE2
  const ScanPath expected = ScanPath::kSse2;
#elif KAVRO2CSV_SCAN_NEON
  const ScanPath expected = ScanPath::kNeon;
#else
  const ScanPath expected = ScanPath::kPortable;
#endif
  EXPECT_EQ(nameOf(pickScanPath(nullptr)), nameOf(expected));
}

// KAVRO2CSV_SCAN_PATH forces a path this processor has, by its exact name;
// anything else leaves the pick as it is without it, and the notice says
// which path is in effect and why a name was ignored.
TEST(ScanPathTest, PicksThePathTheEnvironmentNames) {
  const ScanPath normal = pickScanPath(nullptr);
  EXPECT_TRUE(isSupported(normal));
  const std::string in_effect = "kavro2csv: scanning path ";
  for (const NamedPath& named : kDocumentedNames) {
    const std::string name(named.name);
    const PathSupport support = supportOf(named.path);
    if (support == PathSupport::kSupported) {
      EXPECT_EQ(pickScanPath(name.c_str()), named.path) << name;
      EXPECT_EQ(scanPathNotice(name.c_str()), in_effect + name + " (set by KAVRO2CSV_SCAN_PATH)");
    } else {
      EXPECT_EQ(pickScanPath(name.c_str()), normal) << name;
      EXPECT_EQ(scanPathNotice(name.c_str()),
                in_effect + std::string(nameOf(normal)) + " (KAVRO2CSV_SCAN_PATH \"" + name +
                    "\" ignored: " + std::string(reasonLiteral(support)) + ")");
    }
  }
  // Names that are no path, and how the notice quotes them on one line.
  struct Unknown {
    const char* value;
    const char* quoted;
  };
  const Unknown unknown[] = {
      {"", R"("")"},
      {"AVX2", R"("AVX2")"},
      {"sse", R"("sse")"},
      {"avx2 ", R"("avx2 ")"},
      {" portable", R"(" portable")"},
      {"avx512\n", R"("avx512\x0a")"},
      {"avx2\x7f", R"("avx2\x7f")"},  // DEL, a control byte too
      {"baseline", R"("baseline")"},
      {"say \"hi\\", R"("say \"hi\\")"},
      {"\x83\x41\x1b[0m", R"("\x83A\x1b[0m")"},
  };
  for (const Unknown& name : unknown) {
    EXPECT_EQ(pickScanPath(name.value), normal) << name.quoted;
    EXPECT_EQ(scanPathNotice(name.value), in_effect + std::string(nameOf(normal)) +
                                              " (KAVRO2CSV_SCAN_PATH " + name.quoted +
                                              " ignored: no such path)");
  }
  EXPECT_EQ(scanPathNotice(nullptr), "");
#if KAVRO2CSV_SCAN_SSE2
  // On x86, NEON is a path of another build, whatever the processor.
  EXPECT_EQ(scanPathNotice("neon"),
            in_effect + std::string(nameOf(normal)) +
                " (KAVRO2CSV_SCAN_PATH \"neon\" ignored: this build lacks it)");
#endif
}

// What the environment variable does is seen only where the pick is made
// for the first time: in a process of its own, this test program started
// again, with KAVRO2CSV_SCAN_PATH set and this test alone to run. There the
// test, told so by KAVRO2CSV_TEST_REPORT_PICK, checks the pick against the
// processor it runs on (under an emulator, that may not be the parent's),
// and prints it with the tool's notice.
TEST(ScanPathTest, TheVariableForcesThePathOfAFreshProcess) {
  if (std::getenv("KAVRO2CSV_TEST_REPORT_PICK") != nullptr) {
    const char* forced = std::getenv("KAVRO2CSV_SCAN_PATH");
    ASSERT_NE(forced, nullptr);
    const auto named = std::find_if(std::begin(kDocumentedNames), std::end(kDocumentedNames),
                                    [&](const NamedPath& path) { return path.name == forced; });
    const bool usable = named != std::end(kDocumentedNames) && isSupported(named->path);
    EXPECT_EQ(pickScanPath(), usable ? named->path : pickScanPath(nullptr));
    std::printf("picked %s\n%s\n", std::string(nameOf(pickScanPath())).c_str(),
                scanPathNotice().c_str());
    return;
  }
#if KAVRO2CSV_CROSS_TESTS
  GTEST_SKIP() << "an emulator runs these tests, and cannot start this program again";
#endif
  const std::string filter = std::string("--gtest_filter=") +
                             ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                             "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (const char* forced : {"portable", "sse2", "neon", "avx2", "avx512", "no-such-path"}) {
    SCOPED_TRACE(std::string("KAVRO2CSV_SCAN_PATH=") + forced);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      setenv("KAVRO2CSV_SCAN_PATH", forced, 1);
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const std::size_t picked = output.find("picked ");
    ASSERT_NE(picked, std::string::npos) << "the child did not say what it picked:\n" << output;
    const std::size_t line_end = output.find('\n', picked);
    const std::string notice =
        output.substr(line_end + 1, output.find('\n', line_end + 1) - line_end - 1);
    std::printf("KAVRO2CSV_SCAN_PATH=%s: %s\n", forced, notice.c_str());
    // The portable path is on every processor, emulated or not.
    if (std::string_view(forced) == "portable") {
      EXPECT_EQ(output.substr(picked, line_end - picked), "picked portable");
      EXPECT_EQ(notice, "kavro2csv: scanning path portable (set by KAVRO2CSV_SCAN_PATH)");
    }
  }
}

}  // namespace
}  // namespace kavro
