// SPDX-License-Identifier: MIT
#include "app/closing_pause.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

// Checks the pause rule against a table where dropping any one of its four conditions would make a
// row fail.
TEST(ClosingPauseTest, WaitsOnlyAfterAMessageInAWindowOfItsOwn) {
  struct Case {
    const char* name;
    bool message_shown;
    ConsoleFacts console;
    bool waits;
  };
  // The process count must equal 1: loosened to at most 1, the rule would wait in the last row,
  // whose count is 0.
  const Case cases[] = {
      {"started from Explorer, a message shown", true, {true, true, 1}, true},
      {"started from Explorer, converted", false, {true, true, 1}, false},
      {"started from a console (cmd is attached too)", true, {true, true, 2}, false},
      {"input redirected", true, {false, true, 1}, false},
      {"output redirected", true, {true, false, 1}, false},
      {"no console at all", true, {}, false},
      {"a POSIX terminal: no window of its own", true, {true, true, 0}, false},
  };
  for (const Case& c : cases) {
    // A failed row is named and the rest still run.
    EXPECT_EQ(waitsForEnterBeforeClosing(c.message_shown, c.console), c.waits) << c.name;
  }
}

}  // namespace
}  // namespace kavro
