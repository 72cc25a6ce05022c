// SPDX-License-Identifier: MIT
// KAVRO2CSV_INVARIANT: a promise one file makes another, checked at run time
// in the checked build (KAVRO2CSV_CHECKED: the sanitize, fuzz and valgrind
// presets) and compiled away elsewhere. A broken one ends the process at
// once, saying where, so that the fuzzer stops at the fault and not later.
#pragma once

#ifndef KAVRO2CSV_CHECKED
#define KAVRO2CSV_CHECKED 0
#endif

#if KAVRO2CSV_CHECKED
#include <cstdio>
#include <cstdlib>

namespace kavro {

[[noreturn]] inline void invariantBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "kavro2csv: invariant broken at %s:%d: %s\n", file, line, condition);
  std::abort();
}

}  // namespace kavro

#define KAVRO2CSV_INVARIANT(condition) \
  ((condition) ? static_cast<void>(0) : ::kavro::invariantBroken(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so that a check cannot rot.
#define KAVRO2CSV_INVARIANT(condition) static_cast<void>(sizeof(!(condition)))
#endif
