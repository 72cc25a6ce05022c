// SPDX-License-Identifier: MIT
// ConverterDialogue: the whole user interface. It shows the framed title,
// asks for the address book's name and then the CSV file's name, opens the
// book and creates the CSV (it owns both files), and has EntryAssembler
// convert the one into the other.
//
// run() returns the process exit status: 0 after a conversion and after the
// no-such-file message; 1 when a name is missing or too long, the CSV file
// cannot be created or would be the address book itself, reading or writing
// fails, or memory runs out. Every message goes to the console; nothing goes elsewhere.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/console_texts.h"
#include "host/console.h"
#include "host/host_file.h"
#include "textio/line_reader.h"
#include "textio/text_writer.h"

namespace kavro {

class ConverterDialogue {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kFailure = 1;
  // Room for a name of at most 99 bytes and its NUL.
  static constexpr std::size_t kNameBufferSize = 100;

  // Talks through `console_in` and `console_out` in the texts of `texts`
  // (one of the sets in console_texts.h); all must outlive it.
  // `input_is_typed`: standard input is a terminal or a console, where a
  // person types, rather than a pipe or a file. `standard_input`, when
  // `console_in` reads it, tells by its last bytes read whether the book is
  // standard input's own file.
  ConverterDialogue(LineReader& console_in, TextWriter& console_out, const texts::Set& texts,
                    bool input_is_typed = false, const ConsoleInput* standard_input = nullptr);

  [[nodiscard]] int run();

  // Whether run() showed a message (an error, or the missing book).
  bool shownMessage() const { return shown_message_; }
  // Asks for Enter and waits until a line ends or the console input does.
  void waitForEnter();

 private:
  void showTitle();
  // Writes the spacer, `prompt` and the spacer, and makes sure they are seen.
  void ask(std::string_view prompt);
  // Reads a name into `buffer` and sets `name` to the file name it stands
  // for; on failure says why and returns false.
  [[nodiscard]] bool readName(char* buffer, std::string_view& name);
  // Writes the spacer and `message`.
  void tell(std::string_view message);
  // Converts the open `book`, opened as `book_name`, into the CSV file
  // `csv_name`, which it creates and closes; returns the exit status.
  [[nodiscard]] int convert(HostFile& book, std::string_view book_name, std::string_view csv_name);

  LineReader& in_;
  TextWriter& out_;
  const texts::Set& texts_;
  bool input_is_typed_;
  const ConsoleInput* standard_input_;
  bool shown_message_ = false;
};

}  // namespace kavro
