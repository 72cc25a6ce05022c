// SPDX-License-Identifier: MIT
// For tests: runs a check on every scanning path this processor has, and on
// every read size a test names, with a label that says which.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <vector>

#include "scan/scan_path.h"

namespace kavro {

// One way of reading a book: the scanning path, and the most bytes each
// underlying read delivers.
struct Way {
  ScanPath path;
  std::size_t read_size;
};

inline std::ostream& operator<<(std::ostream& out, const Way& way) {
  return out << way.path << ", reads of " << way.read_size;
}

// check(path) for each path this processor has.
template <typename Check>
void forEachPath(Check check) {
  for (ScanPath path : supportedScanPaths()) {
    SCOPED_TRACE(nameOf(path));
    check(path);
  }
}

// check(way) for each path this processor has and each of `read_sizes`.
template <typename Check>
void forEachWay(const std::vector<std::size_t>& read_sizes, Check check) {
  for (ScanPath path : supportedScanPaths()) {
    for (std::size_t read_size : read_sizes) {
      const Way way{path, read_size};
      SCOPED_TRACE(::testing::Message() << way);
      check(way);
    }
  }
}

}  // namespace kavro
