// SPDX-License-Identifier: MIT
// Whether the tool, before it ends, waits for Enter so that its last message
// can be read.
//
// Only in a console window that Windows made for this one run (the tool was
// started from Explorer): it is the only process attached to the console, and
// standard input and output are that console. The window closes as the tool
// ends, taking the message with it. Started from cmd, PowerShell, a terminal
// or a script, or with either stream redirected, the tool never waits.
#pragma once

#include "host/host_file.h"

namespace kavro {

[[nodiscard]] inline bool waitsForEnterBeforeClosing(bool message_shown,
                                                     const ConsoleFacts& console) {
  return message_shown && console.input_is_console && console.output_is_console &&
         console.attached_processes == 1;
}

}  // namespace kavro
