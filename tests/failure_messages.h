// SPDX-License-Identifier: MIT
// What a failing test prints: the tool's result enums by name, not as
// "4-byte object <00-00 00-00>", and, for two byte strings that differ, where
// they first differ, both sizes and the bytes around that place, never a
// diff of their lines (which, for two large files, can take more memory
// than the machine has).
//
// Every test that compares these enums includes this header, so that all of
// them print the same way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "app/csv_creation.h"
#include "convert/entry_assembler.h"
#include "host/file_identity.h"
#include "textio/line_reader.h"
#include "textio/text_reader.h"

namespace kavro {

inline void PrintTo(ConvertResult result, std::ostream* os) {
  switch (result) {
    case ConvertResult::kDone:
      *os << "kDone";
      return;
    case ConvertResult::kReadError:
      *os << "kReadError";
      return;
    case ConvertResult::kWriteError:
      *os << "kWriteError";
      return;
    case ConvertResult::kOutOfMemory:
      *os << "kOutOfMemory";
      return;
  }
  *os << "ConvertResult(" << static_cast<int>(result) << ")";
}

inline void PrintTo(NameStatus status, std::ostream* os) {
  switch (status) {
    case NameStatus::kName:
      *os << "kName";
      return;
    case NameStatus::kEnd:
      *os << "kEnd";
      return;
    case NameStatus::kTooLong:
      *os << "kTooLong";
      return;
    case NameStatus::kError:
      *os << "kError";
      return;
  }
  *os << "NameStatus(" << static_cast<int>(status) << ")";
}

inline void PrintTo(FillStatus status, std::ostream* os) {
  switch (status) {
    case FillStatus::kWaiting:
      *os << "kWaiting";
      return;
    case FillStatus::kEnd:
      *os << "kEnd";
      return;
    case FillStatus::kError:
      *os << "kError";
      return;
  }
  *os << "FillStatus(" << static_cast<int>(status) << ")";
}

inline void PrintTo(Sameness sameness, std::ostream* os) {
  switch (sameness) {
    case Sameness::kSame:
      *os << "kSame";
      return;
    case Sameness::kDifferent:
      *os << "kDifferent";
      return;
    case Sameness::kUnknown:
      *os << "kUnknown";
      return;
  }
  *os << "Sameness(" << static_cast<int>(sameness) << ")";
}

inline void PrintTo(CsvCreation creation, std::ostream* os) {
  switch (creation) {
    case CsvCreation::kCreated:
      *os << "kCreated";
      return;
    case CsvCreation::kCannotCreate:
      *os << "kCannotCreate";
      return;
    case CsvCreation::kIsTheBook:
      *os << "kIsTheBook";
      return;
    case CsvCreation::kCannotTell:
      *os << "kCannotTell";
      return;
  }
  *os << "CsvCreation(" << static_cast<int>(creation) << ")";
}

inline void PrintTo(TextMatch match, std::ostream* os) {
  switch (match) {
    case TextMatch::kDiffers:
      *os << "kDiffers";
      return;
    case TextMatch::kAgrees:
      *os << "kAgrees";
      return;
    case TextMatch::kCannotTell:
      *os << "kCannotTell";
      return;
    case TextMatch::kUnreadable:
      *os << "kUnreadable";
      return;
  }
  *os << "TextMatch(" << static_cast<int>(match) << ")";
}

namespace testing {

// `bytes` from `at - 8` to `at + 8`, printable ASCII as it is and every other
// byte escaped, with "..." where more lies beyond.
inline std::string bytesAround(std::string_view bytes, std::size_t at) {
  constexpr std::size_t kReach = 8;
  const std::size_t from = at > kReach ? at - kReach : 0;
  const std::size_t to = std::min(bytes.size(), at + kReach);
  std::string shown = from > 0 ? "..." : "";
  shown += '"';
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '"' || byte == '\\') {
      (shown += '\\') += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  shown += '"';
  if (to < bytes.size()) shown += "...";
  return shown;
}

// The assertion behind EXPECT_SAME_BYTES: on a difference, the first
// differing offset, both sizes, and the bytes around that offset in each.
inline ::testing::AssertionResult sameBytes(const char* got_text, const char* expected_text,
                                            std::string_view got, std::string_view expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
  return ::testing::AssertionFailure()
         << got_text << " differs from " << expected_text << " at byte " << at << ": " << got.size()
         << " bytes, expected " << expected.size() << "\n  got:      " << bytesAround(got, at)
         << "\n  expected: " << bytesAround(expected, at);
}

// The assertion behind EXPECT_SAME_FILES: a folder's files by name, as
// readFolder gives them. On a difference, the names one has and the other
// lacks, and for each file in both that differs, where, as sameBytes says it;
// never the files themselves.
inline ::testing::AssertionResult sameFiles(const char* got_text, const char* expected_text,
                                            const std::map<std::string, std::string>& got,
                                            const std::map<std::string, std::string>& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << got_text << " differs from " << expected_text << ":";
  for (const auto& [name, bytes] : got) {
    const auto other = expected.find(name);
    if (other == expected.end()) {
      failure << "\n  " << name << " (" << bytes.size() << " bytes) is not expected";
    } else if (bytes != other->second) {
      failure << "\n  " << sameBytes(name.c_str(), "expected", bytes, other->second).message();
    }
  }
  for (const auto& [name, bytes] : expected) {
    if (got.count(name) == 0)
      failure << "\n  " << name << " (" << bytes.size() << " bytes) is missing";
  }
  return failure;
}

}  // namespace testing
}  // namespace kavro

// Compares two byte strings (anything a std::string_view can be made of),
// however long, and on a difference says where, instead of printing both.
#define EXPECT_SAME_BYTES(got, expected) \
  EXPECT_PRED_FORMAT2(::kavro::testing::sameBytes, got, expected)
#define ASSERT_SAME_BYTES(got, expected) \
  ASSERT_PRED_FORMAT2(::kavro::testing::sameBytes, got, expected)
// Compares two folders' files (readFolder's maps) the same way.
#define EXPECT_SAME_FILES(got, expected) \
  EXPECT_PRED_FORMAT2(::kavro::testing::sameFiles, got, expected)
