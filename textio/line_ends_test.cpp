// SPDX-License-Identifier: MIT
#include "textio/line_ends.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "scan/scan_path_testing.h"

namespace kavro {
namespace {

// What findLineEnd() finds, as a plain loop finds it: the index of the
// `wanted`-th LF or of a Ctrl-Z before it, or the text's size for neither,
// and the LFs still wanted.
std::size_t plainFind(const std::string& text, std::size_t& wanted) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == dos::kCtrlZ) return at;
    if (text[at] == dos::kLf && --wanted == 0) return at;
  }
  return text.size();
}

// Texts with line ends and Ctrl-Zs at every place of a wide chunk and past
// it, each cut at every length, and searched for each count of LFs that it
// holds and one more, on every path.
TEST(LineEndsTest, FindsWhatAPlainLoopFinds) {
  std::vector<std::string> texts;
  std::string lines;
  for (int i = 0; lines.size() < 300; ++i) lines += std::string(i % 23, 'a') + "\r\n" + "\n";
  texts.push_back(lines);
  texts.push_back(std::string(200, 'x') + "\n" + std::string(70, 'y') + "\n");
  for (std::size_t z : {0, 5, 63, 64, 100, 130}) {
    std::string with_ctrl_z = lines;
    with_ctrl_z[z] = dos::kCtrlZ;
    texts.push_back(with_ctrl_z);
  }
  forEachPath([&](ScanPath path) {
    for (const std::string& whole : texts) {
      for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::string text = whole.substr(0, length);
        std::vector<char> room(text.begin(), text.end());
        room.resize(text.size() + scan::kSlack, dos::kLf);  // nothing past the text is found
        for (std::size_t wanted = 1; wanted < 40; ++wanted) {
          std::size_t left = wanted;
          const std::size_t expected = plainFind(text, left);
          std::size_t got_left = wanted;
          const char* got = findLineEnd(path, room.data(), room.data() + text.size(), got_left);
          ASSERT_EQ(got == nullptr ? text.size() : static_cast<std::size_t>(got - room.data()),
                    expected)
              << "length " << length << ", wanted " << wanted;
          ASSERT_EQ(got_left, left) << "length " << length << ", wanted " << wanted;
        }
      }
    }
  });
}

}  // namespace
}  // namespace kavro
