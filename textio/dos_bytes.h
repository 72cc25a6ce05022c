// SPDX-License-Identifier: MIT
// The bytes of DOS text, named once for the text streams, the translator and
// whoever takes the text.
//
// The scanning kernels know none of them: they are given the bytes to look
// for.
#pragma once

#include <string_view>

namespace kavro::dos {

inline constexpr char kCr = '\r';     // dropped wherever it stands
inline constexpr char kLf = '\n';     // ends a line
inline constexpr char kCtrlZ = 0x1a;  // ends the text

// How a DOS line ends: CR LF. The writer ends every line so.
inline constexpr char kCrLf[] = {kCr, kLf};
inline constexpr std::string_view kLineEnd(kCrLf, sizeof kCrLf);

}  // namespace kavro::dos
