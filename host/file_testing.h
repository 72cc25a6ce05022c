// SPDX-License-Identifier: MIT
// For tests: files in a folder of the test's own, written and read whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace kavro {

// `leaf` in the folder that GoogleTest gives tests for their files, which
// every test program running at the time shares.
inline std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + leaf; }

// A new, empty folder in GoogleTest's temporary folder, of this test alone,
// so that no file of another test program running at the same time is
// taken or removed; removed, with what it holds, when the test ends.
class TestFolder {
 public:
  TestFolder() {
    std::random_device random;
    std::error_code error;
    do {
      path_ = tempPath("kavro2csv-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_, error) && !error);
    EXPECT_FALSE(error) << "cannot make a folder in " << ::testing::TempDir() << ": "
                        << error.message();
  }
  ~TestFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // `leaf` in the folder.
  std::string path(const std::string& leaf) const { return path_ + "/" + leaf; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes the file whole: true when every byte was written.
inline bool writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
  out.close();
  return !out.fail();
}

// The file's bytes; nothing when it cannot be read.
inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kavro
