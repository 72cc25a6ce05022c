// SPDX-License-Identifier: MIT
// For tests: the DOS texts that every reader of them is tried on, line ends
// of each kind, Ctrl-Z wherever it falls, lone and doubled CRs, NUL and
// Shift-JIS bytes. What each reads as is the model's (tests/rules_model.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kavro {

struct DosText {
  const char* name;
  std::string raw;
};

inline std::vector<DosText> dosTexts() {
  using namespace std::string_literals;
  return {
      {"empty", ""},
      {"crlf and lf ends, last line open", "A\r\nB\nC\rD"},
      {"ctrl-z ends the input",
       "A\n\x1a"
       "B\n"s},
      {"ctrl-z first",
       "\x1a"
       "A\r\n"s},
      {"ctrl-z in mid-line", "AB\x1a\r\nC"s},
      {"lone and doubled cr", "\rA\r\r\nB\r"},
      {"lone cr ending a chunk, text after it", std::string(63, 'a') + "\r" + std::string(99, 'b')},
      {"empty lines", "\r\n\n\r\n"},
      {"nul bytes are data", "\0A\0\r\n\0"s},
      {"shift-jis passes unchanged",
       "\x83t\x83@\x83"
       "C\x83\x8b\r\n"s},
  };
}

// Inputs whose source fails after `fail_after` bytes, read `read_size` at a
// time: a reader must report the error, and report it again at every later
// read.
struct FailingRead {
  std::string input;
  std::size_t read_size;
  std::size_t fail_after;
};

inline std::vector<FailingRead> failingReads() {
  return {
      {"AB\nCD\nEF\n", 2, 0},
      {"AB\nCD\nEF\n", 2, 3},
      {"AB\nCD\nEF\n", 2, 5},
      {"abc", 1, 2},
  };
}

}  // namespace kavro
