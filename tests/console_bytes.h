// SPDX-License-Identifier: MIT
// The bytes the tool writes to its console, built from its own texts, for
// the whole-program tests: the title and the prompts, and a message.
#pragma once

#include <string>
#include <string_view>

#include "app/console_texts.h"

namespace kavro::testing {

// `text` and the line end the console is written with.
inline std::string consoleLine(std::string_view text) { return std::string(text) + "\r\n"; }

// The title and the first prompt.
inline std::string askBookBytes(const texts::Set& texts = texts::kShiftJis) {
  return consoleLine(texts.frame_edge) + consoleLine(texts.frame_side) + consoleLine(texts.title) +
         consoleLine(texts.frame_side) + consoleLine(texts.frame_edge) + consoleLine(texts.spacer) +
         consoleLine(texts.ask_book_name) + consoleLine(texts.spacer);
}

// The second prompt.
inline std::string askCsvBytes(const texts::Set& texts = texts::kShiftJis) {
  return consoleLine(texts.spacer) + consoleLine(texts.ask_csv_name) + consoleLine(texts.spacer);
}

// A message, after its spacer.
inline std::string messageBytes(std::string_view text, const texts::Set& texts = texts::kShiftJis) {
  return consoleLine(texts.spacer) + consoleLine(text);
}

}  // namespace kavro::testing
