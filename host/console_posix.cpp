// SPDX-License-Identifier: MIT
// The console on POSIX systems: a terminal shows the locale's character set
// (UTF-8 under a bare locale), and takes raw bytes like a file or a pipe.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "host/console.h"
#include "host/locale_name.h"

namespace kavro {
namespace {

// The locale name that decides the character set: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty.
std::string_view chosenLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Whether the terminal is shown the UTF-8 texts, by the locale that LC_ALL,
// LC_CTYPE and LANG choose (terminalShowsUtf8). The tool then goes back to
// the neutral locale, as nothing else of it depends on one.
bool terminalTakesUtf8() {
  const char* codeset = nullptr;  // a locale that is named but not installed has none
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  const bool utf8 = terminalShowsUtf8(chosenLocaleName(), codeset);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace

std::size_t ConsoleInput::lineSafeReadSize() const { return 1; }

ConsoleOutput::ConsoleOutput() {
  stream_.useStandardOutput();
  shows_utf8_ = ::isatty(STDOUT_FILENO) == 1 && terminalTakesUtf8();
}

bool ConsoleOutput::writeAll(const char* bytes, std::size_t count) {
  return stream_.writeAll(bytes, count);
}

// A terminal is no console window of the tool's own: nothing waits for it.
ConsoleFacts standardConsoleFacts() {
  ConsoleFacts facts;
  facts.input_is_console = ::isatty(STDIN_FILENO) == 1;
  facts.output_is_console = ::isatty(STDOUT_FILENO) == 1;
  return facts;
}

}  // namespace kavro
