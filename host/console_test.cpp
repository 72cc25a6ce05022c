// SPDX-License-Identifier: MIT
#include "host/console.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

// Started from Explorer, the tool is alone in a window that closes with it:
// that window waits after a message, and only that one.
TEST(ConsoleTest, WaitsForEnterOnlyAfterAMessageInAWindowOfItsOwn) {
  const ConsoleFacts own_window = {true, true, 1};
  EXPECT_TRUE(waitsForEnterBeforeClosing(true, own_window));
  EXPECT_FALSE(waitsForEnterBeforeClosing(false, own_window)) << "converted, nothing to read";
  struct Elsewhere {
    const char* name;
    ConsoleFacts console;
  };
  const Elsewhere never_waits[] = {
      {"started from a console (cmd is attached too)", {true, true, 2}},
      {"input redirected", {false, true, 1}},
      {"output redirected", {true, false, 1}},
      {"no console at all", {}},
      {"a POSIX terminal: no window of its own", {true, true, 0}},
  };
  for (const Elsewhere& c : never_waits) {
    EXPECT_FALSE(waitsForEnterBeforeClosing(true, c.console)) << c.name;
    EXPECT_FALSE(waitsForEnterBeforeClosing(false, c.console)) << c.name;
  }
}

}  // namespace
}  // namespace kavro
