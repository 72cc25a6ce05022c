// kavro2csv: converts an address book (three lines an entry) into a CSV file,
// through a short dialogue on the console. Command-line arguments are ignored.
#include "app/converter_dialogue.h"
#include "textio/host_file.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

int main() {
  kavro::HostFile standard_input;
  kavro::HostFile standard_output;
  standard_input.useStandardInput();
  standard_output.useStandardOutput();
  kavro::TextReader console_in(standard_input);
  kavro::TextWriter console_out(standard_output);
  int status = kavro::ConverterDialogue(console_in, console_out).run();
  (void)console_out.flush();  // nothing more can be told if the console fails
  return status;
}
