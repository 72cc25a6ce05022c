// SPDX-License-Identifier: MIT
#include "app/converter_dialogue.h"

#include "app/csv_creation.h"
#include "app/typed_name.h"
#include "book/book_source.h"
#include "convert/entry_assembler.h"
#include "textio/text_reader.h"

namespace kavro {

ConverterDialogue::ConverterDialogue(LineReader& console_in, TextWriter& console_out,
                                     const texts::Set& texts, bool input_is_typed,
                                     const ConsoleInput* standard_input)
    : in_(console_in),
      out_(console_out),
      texts_(texts),
      input_is_typed_(input_is_typed),
      standard_input_(standard_input) {}

int ConverterDialogue::run() {
  showTitle();
  ask(texts_.ask_book_name);
  char book_buffer[kNameBufferSize];
  std::string_view book_name;
  if (!readName(book_buffer, book_name)) return kFailure;

  HostFile book;
  if (!openBook(book, book_name)) {
    tell(texts_.no_such_file);
    return kSuccess;
  }

  ask(texts_.ask_csv_name);
  char csv_buffer[kNameBufferSize];
  std::string_view csv_name;
  if (!readName(csv_buffer, csv_name)) return kFailure;
  return convert(book, book_name, csv_name);
}  // the book is closed here, after the CSV

void ConverterDialogue::showTitle() {
  out_.writeLine(texts_.frame_edge);
  out_.writeLine(texts_.frame_side);
  out_.writeLine(texts_.title);
  out_.writeLine(texts_.frame_side);
  out_.writeLine(texts_.frame_edge);
}

void ConverterDialogue::ask(std::string_view prompt) {
  out_.writeLine(texts_.spacer);
  out_.writeLine(prompt);
  out_.writeLine(texts_.spacer);
  // The prompt must be on screen before the tool waits for the answer; a
  // console that cannot be written to does not stop the conversion.
  (void)out_.flush();
}

bool ConverterDialogue::readName(char* buffer, std::string_view& name) {
  const NameRead read = in_.readName(buffer, kNameBufferSize);
  // Typed at a terminal, what is left of the line (after a name too long,
  // or a Ctrl-Z) would be read next by what reads there after the tool, such
  // as the shell, and run.
  if (input_is_typed_) in_.dropRestOfLine();
  if (read.status == NameStatus::kTooLong) tell(texts_.name_too_long);
  if (read.status != NameStatus::kName) return false;
  name = typedName(std::string_view(buffer, read.length));
  return true;
}

void ConverterDialogue::tell(std::string_view message) {
  for (std::string_view line : texts::messageLines(texts_, message)) out_.writeLine(line);
  shown_message_ = true;
}

void ConverterDialogue::waitForEnter() {
  out_.writeLine(texts_.press_enter_to_end);
  (void)out_.flush();
  in_.waitForEnter();
}

int ConverterDialogue::convert(HostFile& book, std::string_view book_name,
                               std::string_view csv_name) {
  // The buffers are had before the CSV is created: without the memory for
  // them, nothing is created.
  HostFile csv;
  const std::string_view names_read =
      standard_input_ != nullptr ? standard_input_->lastBytesRead() : std::string_view();
  const std::uint64_t names_read_count =
      standard_input_ != nullptr ? standard_input_->bytesRead() : 0;
  const BookFacts facts = factsOf(book, names_read, names_read_count);
  BookSource book_source(book, facts);
  TextReader book_text(book_source);
  TextWriter csv_text(csv, EntryAssembler::kCsvBufferSize);
  // The book's first block, full unless the book is shorter, is read before
  // the CSV is created or emptied: a book that cannot be read, or whose
  // start cannot be found, costs no CSV, and the block is what an existing
  // CSV is compared with.
  if (book_text.fillWhole() == FillStatus::kError) {
    tell(texts_.cannot_read);
    return kFailure;
  }
  const RawBytes book_start = book_text.waiting();
  const BookSeen seen{book,
                      book_name,
                      {book_start.begin, book_start.size()},
                      book_source.origin(),
                      book_source.canReadAt() ? &book_source : nullptr,
                      facts.identity.stamp};
  switch (createCsvNeverTheBook(csv, csv_name, seen)) {
    case CsvCreation::kCreated:
      break;
    case CsvCreation::kCannotCreate:
      tell(texts_.cannot_create);
      return kFailure;
    case CsvCreation::kIsTheBook:
    case CsvCreation::kCannotTell:
      tell(texts_.same_file);
      return kFailure;
  }
  EntryAssembler assembler;
  ConvertResult result = assembler.convertEntries(book_text, csv_text);
  bool csv_complete = csv_text.flush();
  csv_complete = csvHoldsWhatWasWritten(csv, csv_text.position()) && csv_complete;
  csv_complete = csv.close() && csv_complete;
  if (result == ConvertResult::kReadError) {
    tell(texts_.cannot_read);
    return kFailure;
  }
  if (result == ConvertResult::kOutOfMemory) {
    tell(texts_.out_of_memory);
    return kFailure;
  }
  if (result == ConvertResult::kWriteError || !csv_complete) {
    tell(texts_.cannot_write);
    return kFailure;
  }
  return kSuccess;
}

}  // namespace kavro
