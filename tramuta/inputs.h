// SPDX-License-Identifier: LGPL-2.1-or-later
// The files named on tramuta's command line: looking at them, loading a
// table with a message, naming outputs, standard input, the data of a block
// file.
#ifndef TRAMUTEX_TRAMUTA_INPUTS_H_
#define TRAMUTEX_TRAMUTA_INPUTS_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "records/platform.h"
#include "tables/leggicod.h"
#include "tramuta/messages.h"

namespace tramuta {

// What stands under a name given on the command line (backslashes as
// folder separators, case-blind matching where the host needs it), looked up
// without opening it: for the questions that are no opening (which of two
// names is the file, whether a name is a folder). A file to read is opened,
// and its failure tells why not (entry_of below).
records::platform::entry entry_of(std::string_view name);

// What a failed opening of the host's name os met: nothing, a folder, or no
// regular file, as the failure tells; where it does not tell (a permission
// refused on the file, or on a folder on its way), os is looked up once.
// file: the file is there, and yet could not be opened.
records::platform::entry entry_of(const records::platform::failure& f, const std::string& os);

// The Italian reason why a name that is not a file cannot be read:
// "file non trovato", "è una cartella, non un file", "non è un file
// regolare"; for a file that is there, "impossibile leggere il file".
std::string why_not(records::platform::entry e);

// The Italian reason why a file could not be opened for reading: the name
// names nothing, a folder, or no regular file; otherwise, as for a file that
// is there, "impossibile leggere il file".
std::string why_not(const records::platform::failure& f);

// The words for a failure of the record layer: in Italian where it is a
// common one the system numbered, or a name that is no regular file;
// otherwise as the system gives them.
std::string reason_words(const records::platform::failure& f);

// The words for a code page that cannot be used: "codifica sconosciuta:
// NAME", or "non è una codifica a 8 bit: NAME".
std::string code_page_words(const records::platform::failure& f, std::string_view name);

// The host's name of a file name given on the command line.
std::string host_name(std::string_view name);

// A file name as given on the command line or found in a folder, as UTF-8
// to be shown in a message (records::platform::display_name): on Windows converted
// from the ANSI code page, on POSIX with U+FFFD for each byte of a name that
// is not valid UTF-8.
std::string shown_name(std::string_view name);

// A table's title (bytes of its own file) as UTF-8 to be shown: unchanged
// when it is valid UTF-8, else each byte read in code page 1252 (the five
// bytes that code page leaves out read as Latin-1, U+0081 and so on).
std::string shown_title(std::string_view title);

// Loads the table into kod, a bare name found as find_code_table finds it
// (table_names.h). On failure writes "tramuta CMD: NAME: REASON" and returns
// false.
bool load_or_say(messages& m, const std::string& name, tables::codes& kod);

// Names of a conversion: the source as it is opened (the name as given when
// as_given, for a name that stands for something, else ".bra" added to a
// name without extension) and the output, "-cnv.txt" in the place of the
// extension, beside the source or in folder when it is not empty.
struct names {
  std::string source;
  std::string output;
  std::string error;  // not empty: the name cannot be used
};
// With a pattern, the output's name (without its folder) is the pattern
// with {nome} replaced by the source's name without its extension and {est}
// by its extension with the dot ("" when it has none).
names name_conversion(std::string_view given, std::string_view folder, std::string_view pattern,
                      bool as_given);

// The pattern that keeps the source's extension: "{nome}-cnv{est}".
constexpr std::string_view same_extension = "{nome}-cnv{est}";

// "" when pattern can name outputs, else why not.
std::string pattern_error(std::string_view pattern);

// The longest file name (without its folder) that the output naming takes.
constexpr std::size_t max_base = 120;

// The size of a file, -1 when it cannot be read.
long long file_size(std::string_view name);

// How many times each byte value occurs in the data of a block file, the
// bytes before its first byte 26 (the bytes that the block reader drops at
// the end of a short last record are all 0 or 26, so they change only the
// count of 0). False, with the reason, when the file cannot be read.
bool count_data_bytes(const std::string& name, std::array<long long, 256>& counts,
                      std::string& reason);

// Where the data of a block file end too early: a byte 26 ends them, so
// whatever follows it that is not the bytes 0 and 26 of the padding is left
// out by the block reader.
struct data_cut {
  long long at = 0;    // the position, from 1, of that byte 26; 0: nothing is left out
  long long rest = 0;  // the bytes from it to the end of the file
};
// f is read from the offset from on (sought there first): its bytes before
// it are known to hold no byte 26, as those of the data a pass has read
// (pass_result::data). False, with the reason, when the file cannot be read.
bool find_data_cut(std::FILE* f, data_cut& cut, std::string& reason, long long from = 0);

// The file name "-": standard input, or standard output after -o.
constexpr std::string_view stdio_name = "-";

// Copies standard input into a new temporary file; name gets its name.
// False, with the reason, when it cannot be written.
bool spool_input(std::istream& in, std::string& name, std::string& reason);

// A new stream on the file f reads, at its start, made without opening its
// name again (records::platform::read_again); the caller owns it. nullptr,
// with the reason, when the host gives no second stream.
std::FILE* stream_from_start(std::FILE* f, records::platform::failure& reason);

// A file named on the command line, opened once to be read: "-" is standard
// input, copied whole into a temporary file that goes away with the object.
// Every reading of it is from the stream opened here, so that what is read
// is the file that was checked, even when its name names another by then.
class input_file {
 public:
  // Opens the file, and says why, through m, when the name names nothing, a
  // folder or no regular file. A file that is there and cannot be opened
  // passes, for the reader to say what it says of it (stream gives its
  // failure).
  input_file(messages& m, const std::string& name);
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  bool ok() const { return ok_; }
  // The file could be opened (ok, and yet not opened: a file that is there
  // and may not be read).
  bool opened() const { return f_ != nullptr; }
  // The name to read; the temporary file for "-".
  const std::string& path() const { return path_; }
  // The host's name of path.
  const std::string& os() const { return os_; }
  // A new stream on the opened file, at its start, for one reading; the
  // caller owns it (a unit it is given to closes it). nullptr, with the
  // reason, when the file could not be opened or the host gave no second
  // stream.
  std::FILE* stream(records::platform::failure& reason) const;
  std::FILE* stream() const {
    records::platform::failure unused;
    return stream(unused);
  }

  // Called, when set, each time a file has been opened, with the name given:
  // the way for a test into the time between the opening and the reading.
  static inline void (*after_opening)(const std::string& name) = nullptr;

 private:
  std::string path_;
  std::string os_;
  std::FILE* f_ = nullptr;
  records::platform::failure why_;
  bool temporary_ = false;
  bool ok_ = false;
};

// What a subcommand reads of an input: the input itself, or the temporary
// file (the program's own, read by its name) that the Unicode braille of a
// PEF input was written to.
struct source_file {
  const input_file& in;
  const std::string* own = nullptr;  // that temporary file, when there is one

  // A new stream on it, at its start, that the caller owns; nullptr, with
  // the reason, when it cannot be read.
  std::FILE* stream(records::platform::failure& reason) const;
  std::FILE* stream() const {
    records::platform::failure unused;
    return stream(unused);
  }
  // The host's name of the file read.
  std::string os() const;
  // Its size in bytes; -1 when it cannot be read.
  long long size() const;
};

// Copies a file to the stream; false when it cannot be read or written.
bool copy_to(const std::string& name, std::ostream& out);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_INPUTS_H_
