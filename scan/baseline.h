// SPDX-License-Identifier: MIT
// The one place that picks how bytes are scanned, from the processor the
// tool is built for: SSE2 on x86-64, NEON on AArch64, plain C++ elsewhere,
// or when KAVRO2CSV_PORTABLE_SCAN asks for it (so that it is tested on every
// machine). The rest of the code calls scan::load(), scan::matchAny()... and
// never knows which path it runs.
#pragma once

#include "scan/common.h"

#if !defined(KAVRO2CSV_PORTABLE_SCAN) && (defined(__SSE2__) || defined(_M_X64))
#include "scan/sse2.h"
namespace kavro::scan {
using namespace sse2;
}
#elif !defined(KAVRO2CSV_PORTABLE_SCAN) && defined(__aarch64__) && defined(__AARCH64EL__)
#include "scan/neon.h"
namespace kavro::scan {
using namespace neon;
}
#else
#include "scan/portable.h"
namespace kavro::scan {
using namespace portable;
}
#endif
