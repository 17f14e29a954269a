// SPDX-License-Identifier: LGPL-2.1-or-later
// Units: the numbered connections (0 to 99) through which the program reaches
// its files. Unit 5 is standard input, unit 6 standard output and unit 0
// standard error; they are connected from the start and never opened or
// closed. Every other unit is connected by an opening and released by a close.
#ifndef TRAMUTEX_RECORDS_UNITS_H_
#define TRAMUTEX_RECORDS_UNITS_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "records/platform.h"

namespace records {

// What a reading or opening statement did: it delivered, it met the end of
// its file (the end branch), or it failed (the error branch).
enum class io { ok, end, error };

enum class kind { none, console_in, console_out, text, block };

struct unit {
  kind k = kind::none;
  std::FILE* f = nullptr;
  bool writable = false;
  bool at_end = false;             // a read has met the end of the file
  bool failed = false;             // a write was not accepted; reported when the file is closed
  bool skip_rest = false;          // the rest of the current line is still to be passed over
  std::string os;                  // the host's name of the file
  std::string temp;                // while writing: the file that takes the place of os at close
  platform::failure reason;        // the last failure
  long long pos = 0;               // block files: where the stream stands, to spare seeks
  long long written_back = 0;      // block files being written: bytes sent to the disk early
  std::unique_ptr<char[]> buffer;  // the stream's buffer, freed with the unit
};

// The size of every file stream's buffer: a whole number of records.
constexpr std::size_t stream_buffer = std::size_t{1} << 16;

// The units by what each program connects them to. Units that are never
// connected at the same time share a number.
enum unit_number : int {
  min_unit = 0,
  max_unit = 99,
  // The console, connected from the start.
  unit_stderr = 0,
  unit_stdin = 5,
  unit_stdout = 6,
  // A file read whole, one at a time: a file to convert or look at, a code
  // table being loaded or checked, a table whose title is read.
  source_unit = 1,
  table_unit = 1,
  header_unit = 1,
  // The converted file, written while source_unit is read.
  output_unit = 2,
  // The code table written by tramuta importa.
  import_unit = 3,
  // tramuta esporta: the title read from the table, and the table written.
  export_header_unit = 3,
  export_unit = 4,
  // The interactive program's short files, one at a time: the listing of
  // the code tables, a name being checked, the saved settings.
  listing_unit = 9,
  check_unit = 9,
  settings_unit = 9,
};

// The unit's state. REQUIRES: 0 <= u <= 99.
unit& unit_at(int u);

// Connects an existing file for reading only. Never creates a file. Returns
// io::error, with the reason kept on the unit, when the name is blank, or
// names no file, a folder, or a file that cannot be read. A unit still
// connected (a console unit included) is refused with io::error and left as
// it was, its reason too: it is closed by its own close, which reports what
// became of its file.
[[nodiscard]] io open_read(int u, std::string_view name, kind k);

// Connects a file already opened for reading by platform::open_read, whose
// host's name is os, as open_read would have connected it: the unit owns f
// from now on and closes it. A unit still connected is refused with
// io::error and left as it was; f is then closed.
[[nodiscard]] io open_read(int u, std::FILE* f, std::string_view os, kind k);

// Connects a new, empty file that takes the place of the named file when the
// unit is closed: until then the named file keeps its former content.
// Returns io::error with the reason when the file cannot be created. A unit
// still connected is refused as by open_read.
[[nodiscard]] io open_write(int u, std::string_view name, kind k);

// Releases the unit. A file being written is flushed to the disk and put in
// the place of its name; io::error (with the reason) when any write, the
// flush or the replacement failed, and then the named file is left as it
// was. Closing a unit that is not connected does nothing.
[[nodiscard]] io close_unit(int u);

// Releases the unit and removes the named file; on a unit being written,
// what was written goes too.
void close_delete(int u);

// Releases the unit without finishing a write: the named file is untouched.
void discard_unit(int u);

// Closes every connected unit, as at the end of a run.
void close_all();

// The reason of the unit's last failure (kind none when there was none).
const platform::failure& unit_reason(int u);

// Writes bytes to a connected unit; a refused write marks the unit failed.
void put_bytes(int u, std::string_view s);

// Pushes the console output to the screen.
void flush_console();

// Pushes standard output and standard error out and tells whether every
// write to them so far was accepted (also those made through the C++
// streams, which share their buffers). A program whose console output was
// lost ends with status 1 and says so on standard error, as far as that
// still works. Reading the console (read_line on unit 5) meets the end of
// its input at once when the prompt before it cannot be written.
[[nodiscard]] bool console_written();

// Connects a console unit (5, 6 or 0) to the stream f instead of the
// process's own standard stream, or back to it when f is nullptr; the unit's
// end-of-file flag is cleared. A hook for tests that feed the keyboard side
// or capture the screen side; the program itself never calls it.
void connect_console(int u, std::FILE* f);

// The line end of the unit: CR LF in text files, the host's own on the
// console (the Windows console's text mode turns a line feed into CR LF).
std::string_view line_end(int u);

// Reads the next line of a text unit or the console, without its line end.
// A line feed ends a line; a carriage return right before it is dropped.
// eol tells whether the line ended with a line feed (false for a last line
// without one). Returns io::end when the file had already ended.
[[nodiscard]] io read_line(int u, std::string& line, bool& eol);

// How a bounded line reading ended.
struct line_part {
  bool eol = false;  // the line ended with a line feed
  bool cut = false;  // the reading stopped once keep bytes were kept
};

// Reads the next line like read_line, keeping at most its first keep bytes
// (the rest is passed over; memory stays flat whatever the line's length).
// With stop, the reading stops as soon as keep bytes are kept (p.cut): the
// rest of that line is passed over by the next reading of the unit, or never
// read when the unit is closed first. Only the first keep - 1 bytes of a cut
// line are its own: the last kept byte may be the CR of its line end.
[[nodiscard]] io read_line_part(int u, std::string& line, std::size_t keep, bool stop,
                                line_part& p);

// The characters of a text unit or the console one at a time, for readers
// that stream across lines: the next byte, with CR LF read as one line feed,
// or EOF at the end of the file (which then stays ended). A line left
// partly read by read_line_part is passed over first.
int read_char(int u);

// Marks the rest of the current line to be passed over by the next reading
// of the unit (a streaming reader that stopped inside a line).
void skip_rest_of_line(int u);

}  // namespace records

#endif  // TRAMUTEX_RECORDS_UNITS_H_
