// SPDX-License-Identifier: MIT
// The console on Windows: a console is read a line at a time and shown text
// as Unicode, converted from the code page the tool's texts are in, so that
// they read right whatever the console's own code page. Redirected streams
// take raw bytes (HostFile).
#include <windows.h>

#include <algorithm>

#include "host/console.h"

namespace kavro {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool writeWide(HANDLE console, const wchar_t* text, DWORD count) {
  while (count > 0) {
    DWORD wrote = 0;
    if (!WriteConsoleW(console, text, count, &wrote, nullptr) || wrote == 0) return false;
    text += wrote;
    count -= wrote;
  }
  return true;
}

constexpr UINT kShiftJis = 932;

// The code page in which the tool writes text for a console: Shift-JIS where
// the console shows it (and its arrow is two columns wide, as the texts
// expect), UTF-8 elsewhere.
UINT consoleTextCodePage() { return GetConsoleOutputCP() == kShiftJis ? kShiftJis : CP_UTF8; }

// How many bytes the character that starts with `first` takes.
std::size_t characterSize(UINT code_page, char first) {
  const auto byte = static_cast<unsigned char>(first);
  if (code_page == kShiftJis) return IsDBCSLeadByteEx(kShiftJis, byte) ? 2 : 1;
  if (byte >= 0xf0 && byte < 0xf8) return 4;
  if (byte >= 0xe0) return byte < 0xf0 ? 3 : 1;
  return byte >= 0xc0 ? 2 : 1;
}

// Shows text in `code_page` on a console as Unicode, which reads right
// whatever the console's code page. A character whose last bytes are still to
// come waits in `held`.
bool writeTextToConsole(HANDLE console, UINT code_page, char (&held)[3], std::uint8_t& held_count,
                        const char* bytes, std::size_t count) {
  constexpr std::size_t kPiece = 256;  // bytes converted at a time
  char piece[kPiece + sizeof held];
  wchar_t wide[kPiece + sizeof held];
  std::size_t used = std::copy_n(held, held_count, piece) - piece;
  held_count = 0;
  const char* const end = bytes + count;
  while (used > 0 || bytes < end) {
    while (used < kPiece && bytes < end) piece[used++] = *bytes++;
    // Convert whole characters only; a character cut short waits for more.
    std::size_t whole = 0;
    while (whole < used && whole + characterSize(code_page, piece[whole]) <= used) {
      whole += characterSize(code_page, piece[whole]);
    }
    if (bytes == end && whole < used) {
      held_count = static_cast<std::uint8_t>(std::copy(piece + whole, piece + used, held) - held);
      used = whole;
    }
    if (whole > 0) {
      int length = MultiByteToWideChar(code_page, 0, piece, static_cast<int>(whole), wide,
                                       static_cast<int>(sizeof wide / sizeof wide[0]));
      if (length <= 0 || !writeWide(console, wide, static_cast<DWORD>(length))) return false;
    }
    used = std::copy(piece + whole, piece + used, piece) - piece;
    if (bytes == end) break;
  }
  return true;
}

}  // namespace

std::size_t ConsoleInput::lineSafeReadSize() const {
  // A console in line mode returns one line a read; asking for a byte at a
  // time would split a Shift-JIS character. Older consoles want reads well
  // under 64 KiB.
  constexpr std::size_t kConsoleRead = 256;
  return isConsole(GetStdHandle(STD_INPUT_HANDLE)) ? kConsoleRead : 1;
}

// The code page is taken once, so that the texts are chosen for the one the
// console is written in.
ConsoleOutput::ConsoleOutput() {
  stream_.useStandardOutput();
  is_console_ = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  code_page_ = is_console_ ? consoleTextCodePage() : kShiftJis;
  shows_utf8_ = is_console_ && code_page_ == CP_UTF8;
}

bool ConsoleOutput::writeAll(const char* bytes, std::size_t count) {
  if (!is_console_) return stream_.writeAll(bytes, count);
  return writeTextToConsole(GetStdHandle(STD_OUTPUT_HANDLE), code_page_, held_, held_count_, bytes,
                            count);
}

ConsoleFacts standardConsoleFacts() {
  ConsoleFacts facts;
  facts.input_is_console = isConsole(GetStdHandle(STD_INPUT_HANDLE));
  facts.output_is_console = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  DWORD processes[2];
  facts.attached_processes = GetConsoleProcessList(processes, 2);
  return facts;
}

}  // namespace kavro
