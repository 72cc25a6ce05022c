// SPDX-License-Identifier: MIT
// kavro2csv: converts an address book (three lines an entry) into a CSV file,
// through a short dialogue on the console. Command-line arguments are ignored.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "app/console_texts.h"
#include "app/converter_dialogue.h"
#include "host/console.h"
#include "host/host_file.h"
#include "scan/scan_path.h"
#include "textio/line_reader.h"
#include "textio/text_writer.h"

namespace {

// The console needs little: a few hundred bytes of prompts.
constexpr std::size_t kConsoleBufferSize = 4096;

// The texts in the encoding that the console shows.
const kavro::texts::Set& consoleTexts(const kavro::ConsoleOutput& output) {
  return output.showsUtf8() ? kavro::texts::kUtf8 : kavro::texts::kShiftJis;
}

int run(kavro::ConsoleInput& input, kavro::ConsoleOutput& output,
        const kavro::ConsoleFacts& console) {
  kavro::LineReader console_in(input);
  kavro::TextWriter console_out(output, kConsoleBufferSize);
  kavro::ConverterDialogue dialogue(console_in, console_out, consoleTexts(output),
                                    console.input_is_console, &input);
  int status = dialogue.run();
  if (kavro::waitsForEnterBeforeClosing(dialogue.shownMessage(), console)) {
    dialogue.waitForEnter();
  }
  (void)console_out.flush();  // nothing more can be told if the console fails
  return status;
}

// The last word when even the tool's fixed buffers could not be had: written
// straight to the console, and Enter waited for by a reader on the stack,
// which need no memory of their own.
int tellOutOfMemory(kavro::ConsoleInput& input, kavro::ConsoleOutput& output,
                    const kavro::ConsoleFacts& console) {
  const kavro::texts::Set& texts = consoleTexts(output);
  auto tell = [&](std::string_view text) {
    (void)output.writeAll(text.data(), text.size());
    (void)output.writeAll(kavro::TextWriter::kLineEnd.data(), kavro::TextWriter::kLineEnd.size());
  };
  for (std::string_view line : kavro::texts::messageLines(texts, texts.out_of_memory)) tell(line);
  if (kavro::waitsForEnterBeforeClosing(true, console)) {
    tell(texts.press_enter_to_end);
    kavro::LineReader(input).waitForEnter();
  }
  return kavro::ConverterDialogue::kFailure;
}

// When KAVRO2CSV_SCAN_PATH asks for a scanning path, says on standard error
// which path is in effect, picked here for the whole run; without it,
// nothing is written there.
void tellScanPath() {
  const std::string notice = kavro::scanPathNotice();
  if (notice.empty()) return;
  std::fprintf(stderr, "%s\n", notice.c_str());
  std::fflush(stderr);
}

}  // namespace

int main() {
  kavro::prepareHostProcess();
  // The console is looked at once, before anything can run out of memory.
  kavro::ConsoleInput input;
  kavro::ConsoleOutput output;
  const kavro::ConsoleFacts console = kavro::standardConsoleFacts();
  try {
    tellScanPath();
    return run(input, output, console);
  } catch (const std::bad_alloc&) {
    return tellOutOfMemory(input, output, console);
  }
}
