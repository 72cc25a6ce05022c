// SPDX-License-Identifier: MIT
// The bytes of DOS text and of the CSV records made from it, named once for
// the text streams, the translator and the record builder.
//
// The scanning kernels know none of them: they are given the bytes to look
// for.
#pragma once

#include <string_view>

namespace kavro::dos {

inline constexpr char kCr = '\r';     // dropped wherever it stands
inline constexpr char kLf = '\n';     // ends a line
inline constexpr char kCtrlZ = 0x1a;  // ends the text

// What a record's first and second lines are joined with.
inline constexpr char kJoiner = ',';

// How a record ends, and every line the writer writes: CR LF. The wide
// translation loop copies a record's end from the book as it stands there,
// a CR and then an LF, so this must be those two bytes.
inline constexpr char kCrLf[] = {kCr, kLf};
inline constexpr std::string_view kRecordEnd(kCrLf, sizeof kCrLf);

}  // namespace kavro::dos
