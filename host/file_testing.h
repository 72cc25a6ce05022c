// SPDX-License-Identifier: MIT
// For tests: files in the test's temporary folder, written and read whole.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kavro {

// `leaf` in the folder that GoogleTest gives tests for their files.
inline std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + leaf; }

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The file's bytes; nothing when it cannot be read.
inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kavro
