// SPDX-License-Identifier: LGPL-2.1-or-later
// PEF, the Portable Embosser Format (version 2008-1): an XML document of
// Unicode braille cells in rows, pages, sections and volumes.
//
// Read as the symbols of a Unicode braille source (source.h): each cell of
// a row is symbol_cell + its cell, each row ends with CR LF (13 10), each
// page with a form feed (12). In a duplex volume (or section) a section
// starts on a front page: when the pages so far in the volume are odd, an
// empty page (one form feed) is put in first. Volumes follow each other,
// each starting its own count of pages.
//
// Written from a print file or a Unicode braille file: pages split at form
// feeds (one at the very end ends the last page and starts none), rows at
// line ends (CR LF or LF); the blank 32 and the empty cell are U+2800.
#ifndef TRAMUTEX_TABLES_PEF_H_
#define TRAMUTEX_TABLES_PEF_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/platform.h"
#include "tables/conversion.h"
#include "tables/message.h"

namespace tables {

// The name that stands for PEF in the place of a code table.
constexpr std::string_view pef_name = "pef";

// True when the name given for a table is `pef`, exactly.
bool is_pef_name(std::string_view name);

// Where and why a PEF document breaks a rule; line and column from 1.
struct pef_error {
  long long line = 0;
  long long column = 0;
  message text;  // its Italian format and values (tables/message.h)
};

// What a PEF document holds, once read whole.
struct pef_summary {
  long long volumes = 0;
  long long sections = 0;
  long long pages = 0;        // pages of the document
  long long blank_pages = 0;  // empty pages put in before duplex sections
  long long rows = 0;
  long long cells = 0;
};

// Receives the symbols of a PEF document, in runs.
class pef_symbols {
 public:
  virtual ~pef_symbols() = default;
  // False stops the reading (the document is then not read whole).
  virtual bool put(const int* s, std::size_t n) = 0;
  // A volume begins (number from 1), after the symbols of the one before
  // it have all been put; false stops the reading.
  virtual bool volume(long long number) {
    (void)number;
    return true;
  }
};

// How reading a PEF file ended.
enum class pef_status { ok, no_file, broken, stopped };

// Reads the PEF file (a regular file, opened without blocking) with a
// streaming XML parser, in flat memory, handing its symbols to out. broken:
// the document breaks a rule, told in e (a character in a row that is not a
// braille cell, a row longer than its cols, a page with more rows than its
// rows, a missing required element or attribute, an element out of place,
// an unknown version, XML that is not well formed). no_file: reason holds
// why it cannot be read. Symbols already handed out before a break are the
// caller's to drop.
pef_status read_pef(std::string_view name, pef_symbols& out, pef_summary& s, pef_error& e,
                    records::platform::failure& reason);

// The same from f, a file opened for reading by records::platform::open_read, from
// where it stands; the reading closes f.
pef_status read_pef(std::FILE* f, pef_symbols& out, pef_summary& s, pef_error& e);

// What the writer puts in a PEF document beside the cells.
struct pef_options {
  long long cols = 0;    // cells per row; 0: the longest line of the source
  long long rows = 0;    // rows per page; 0: the longest page of the source
  bool duplex = false;   // printed on both sides
  std::string title;     // dc:title; empty: none is written
  std::string language;  // dc:language; empty: none is written
  std::string date;      // dc:date (YYYY-MM-DD); empty: today's
};

// The result of a PEF pass: pass_result (bytes, refused position), and
// what did not fit the page.
struct pef_result {
  pass_result pass;
  pef_error error;  // pass.status refused with error.text set: why
  long long pages = 0;
  long long rows = 0;
  long long volumes = 0;
  bool split = false;  // read in parts on several threads (else read from its start on one)
};

// How read_pef_file reads a document: in parts of about part_bytes, each
// parsed on a thread of its own, up to threads at once (0: as many as the
// processor has, at most 12; 1: the whole document on one thread). Whatever
// is out of the ordinary in a part (a document type, an encoding other than
// UTF-8, a rule broken, XML not well formed, a part that does not begin
// where it was taken to) drops what the parts gave, and the document is
// read again from its start on one thread, which tells the error and its
// place. Volumes to files of their own are read on one thread.
struct pef_split {
  std::size_t part_bytes = std::size_t{1} << 17;
  int threads = 0;
};

// Converts a print file in the table of c's source (or a Unicode braille
// file) into a PEF document at output, through the block writer on the
// output unit (a temporary file put in place at the end, or nothing).
// c is a conversion to Unicode braille. Symbols that fall back become the
// empty cell when the rule writes 0 or the blank. Refused, with nothing
// written: a symbol that the rule refuses, a byte 0 to 31 other than the
// line and page ends, a lone carriage return, and, when o gives cols or
// rows, a line or page that does not fit them (error tells which, its
// position in line and column of the print file).
pef_result write_pef_file(std::string_view source, std::string_view output, const conversion& c,
                          const pef_options& o, symbol_counts& n);

// Converts a PEF file into the target of c (a conversion from Unicode
// braille) at output, as convert_file does for other sources. A document
// that breaks a rule gives pass_status::refused and the error, nothing
// written.
//
// per_volume: each volume goes to a file of its own, named by volume_name;
// the document is read through once first, so that a break of a rule
// leaves no file at all.
pef_result read_pef_file(std::string_view source, std::string_view output, const conversion& c,
                         symbol_counts& n, bool per_volume = false,
                         const pef_split& split = pef_split{});

// The same, the source read from the streams that source gives.
pef_result read_pef_file(const records::platform::stream_opener& source, std::string_view output,
                         const conversion& c, symbol_counts& n, bool per_volume = false,
                         const pef_split& split = pef_split{});

// The name of volume k's file: "-k" before the extension of the name's last
// component (libro-cnv.txt: libro-cnv-2.txt), or at its end.
std::string volume_name(std::string_view output, long long k);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_PEF_H_
