// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the subcommands of tramuta: the messages and their
// streams, looking at the files named on the command line, loading a table
// with a message, naming outputs.
//
// Messages follow the habits of command-line tools:
//   - results go to standard output (messages::out());
//   - diagnostics go to standard error, each as
//       tramuta SOTTOCOMANDO: FILE: messaggio        (an error)
//       tramuta SOTTOCOMANDO: FILE: avviso: messaggio (a warning)
//       tramuta SOTTOCOMANDO: FILE: nota: messaggio   (with --dettagli only)
//     or, without a file, "tramuta SOTTOCOMANDO: messaggio";
//   - findings about a line of a table go to standard output as
//       FILE:RIGA: errore|avviso|nota: messaggio
//     the form compilers use, so that editors jump to the line;
//   - --silenzioso keeps only the errors, --dettagli adds the notes;
//   - a progress line (standard error on a terminal) is cleared before any
//     other line is written and at the end.
#ifndef TRAMUTEX_TRAMUTA_COMMON_H_
#define TRAMUTEX_TRAMUTA_COMMON_H_

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "records/platform.h"
#include "tables/leggicod.h"

namespace tramuta {

// How much a run says: only errors, the usual lines, or notes as well.
enum class verbosity { quiet, normal, verbose };

// The streams of one run of a subcommand and the way it writes to them.
class messages {
 public:
  messages(std::string cmd, std::istream& in, std::ostream& out, std::ostream& err,
           verbosity v = verbosity::normal, bool progress = false)
      : cmd_(std::move(cmd)), in_(in), out_(out), err_(err), v_(v), progress_(progress) {}

  const std::string& cmd() const { return cmd_; }
  bool quiet() const { return v_ == verbosity::quiet; }
  bool verbose() const { return v_ == verbosity::verbose; }
  // True when a progress line may be shown (a terminal, and not quiet).
  bool progress_allowed() const { return progress_ && !quiet(); }

  // Standard input, for the file name "-".
  std::istream& in() { return in_; }
  // Standard output for results, with the progress line cleared first.
  std::ostream& out();
  // Standard error, with the progress line cleared first.
  std::ostream& err();

  // "tramuta CMD: FILE: text" (or "tramuta CMD: text" when file is empty).
  void error(std::string_view file, std::string_view text);
  // The same with "avviso: " before the text; not under --silenzioso.
  void warning(std::string_view file, std::string_view text);
  // The same with "nota: " before the text; only under --dettagli.
  void note(std::string_view file, std::string_view text);
  // "FILE:LINE: level: text" on standard output; level is "errore",
  // "avviso" or "nota". Under --silenzioso only errors are written.
  void finding(std::string_view file, long long line, std::string_view level,
               std::string_view text);

  // Shows text as the progress line ("\r" and the text, on standard error).
  void progress(std::string_view text);
  // Blanks the progress line out, if one is shown.
  void clear_progress();

 private:
  std::string cmd_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  verbosity v_;
  bool progress_;
  std::size_t shown_ = 0;  // width of the progress line on the screen
};

// What stands under a name given on the command line.
enum class presence { file, missing, folder, special };

// Looks the name up as the record layer would open it (backslashes as folder
// separators, case-blind matching where the host needs it), without opening
// it: anything that is not a regular file or a folder is special.
presence look_at(std::string_view name);

// The Italian reason why a name that is not a file cannot be read.
std::string why_not(presence p);

// The Italian reason why a file could not be opened for reading: the name
// names nothing, a folder, or no regular file; otherwise, as for a file that
// is there, "impossibile leggere il file".
std::string why_not(const platform::failure& f);

// A file name as given on the command line or found in a folder, as UTF-8
// to be shown in a message (platform::display_name): on Windows converted
// from the ANSI code page, on POSIX with U+FFFD for each byte of a name that
// is not valid UTF-8.
std::string shown_name(std::string_view name);

// A table's title (bytes of its own file) as UTF-8 to be shown: unchanged
// when it is valid UTF-8, else each byte read in code page 1252 (the five
// bytes that code page leaves out read as Latin-1, U+0081 and so on).
std::string shown_title(std::string_view title);

// The host's name of a file name given on the command line.
std::string host_name(std::string_view name);

// Loads the table into kod, a bare name found as find_code_table finds it
// (table_names.h). On failure writes "tramuta CMD: NAME: REASON" and returns
// false.
bool load_or_say(messages& m, const std::string& name, codes& kod);

// A byte count with its unit word: "1 byte", "12 byte".
std::string bytes_text(long long n);

// "1 volta", "3 volte".
std::string times_text(long long n);

// Names of a conversion: the source as it is opened (the name as given when
// that file exists, else ".bra" added to a name without extension) and the
// output, "-cnv.txt" in the place of the extension, beside the source or in
// folder when it is not empty.
struct names {
  std::string source;
  std::string output;
  std::string error;  // not empty: the name cannot be used
};
names name_conversion(std::string_view given, std::string_view folder);

// The longest file name (without its folder) that the output naming takes.
constexpr std::size_t max_base = 120;

// The words for a failure of the record layer: in Italian where it is a
// common one the system numbered, or a name that is no regular file;
// otherwise as the system gives them.
std::string reason_words(const platform::failure& f);

// The words for a code page that cannot be used: "codifica sconosciuta:
// NAME", or "non è una codifica a 8 bit: NAME".
std::string code_page_words(const platform::failure& f, std::string_view name);

// The size of a file, -1 when it cannot be read.
long long file_size(std::string_view name);

// How many times each byte value occurs in the data of a block file, the
// bytes before its first byte 26 (the bytes that the block reader drops at
// the end of a short last record are all 0 or 26, so they change only the
// count of 0). False, with the reason, when the file cannot be read.
bool count_data_bytes(const std::string& name, std::array<long long, 256>& counts,
                      std::string& reason);

// The file name "-": standard input, or standard output after -o.
constexpr std::string_view stdio_name = "-";

// Copies standard input into a new temporary file; name gets its name.
// False, with the reason in words, when it cannot be written.
bool spool_input(std::istream& in, std::string& name, std::string& reason);

// A file named on the command line, ready to be read: "-" is standard input,
// copied whole into a temporary file that goes away with the object.
class input_file {
 public:
  // Says why, through m, when the file cannot be read.
  input_file(messages& m, const std::string& name);
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  bool ok() const { return ok_; }
  // The name to read; the temporary file for "-".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool temporary_ = false;
  bool ok_ = false;
};

// Copies a file to the stream; false when it cannot be read or written.
bool copy_to(const std::string& name, std::ostream& out);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_COMMON_H_
