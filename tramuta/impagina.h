// SPDX-License-Identifier: LGPL-2.1-or-later
// How a print file lays out on paper: form feeds split it into pages, line
// feeds into lines (a carriage return right before a line feed is part of
// the line end; any other carriage return goes back to the start of the
// line, which goes on), and every other byte takes one cell of its line.
#ifndef TRAMUTEX_TRAMUTA_IMPAGINA_H_
#define TRAMUTEX_TRAMUTA_IMPAGINA_H_

#include <cstdio>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/conversion.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tramuta {

// The paper: cells per line and lines per page.
struct paper {
  long long larghezza = 40;
  long long righe = 25;
};

// The most that paper holds: the widest braille paper takes well under 200
// cells a line, the longest page well under 1000 lines.
constexpr long long max_width = 200;
constexpr long long max_lines = 1000;

// Adds the options --larghezza and --righe of the paper to a subcommand;
// values from 1 to max_width and max_lines.
void add_paper_options(CLI::App& app, paper& f);

// What the layout of a file holds. A page is what lies before a form feed,
// or after the last one when anything follows it; a line is what ends with
// a line feed or a form feed, or the rest of the file when it holds a cell.
struct layout {
  long long pages = 0;
  long long lines = 0;
  long long most_lines = 0;  // lines of the page that has most
  long long longest = 0;     // cells of the longest line
  long long blank = 0;       // lines with no cell but blanks (32), or none
  long long over_width = 0;  // lines with more cells than the width
  long long pages_over = 0;  // pages with more lines than the paper has
  // The first line over the width: its page, its line within the page (both
  // from 1) and the byte position (from 1) of its first cell past the width;
  // all 0 when no line is over.
  long long first_over_page = 0;
  long long first_over_line = 0;
  long long first_over_byte = 0;

  bool fits() const { return over_width == 0 && pages_over == 0; }
};

// Follows a file byte by byte. Memory stays the same whatever the length.
class layout_tracker {
 public:
  explicit layout_tracker(paper f) : f_(f) {}

  // The next byte of the file's data.
  void add(unsigned char b) { add(b, pos_ + 1); }

  // The next symbol of a file whose symbols are not its bytes (Unicode
  // braille): a layout byte, a blank or another cell, and the position of
  // its first byte in the file.
  void add(unsigned char b, long long pos);

  // The layout of the bytes added so far, as if the file ended there.
  layout result() const;

 private:
  struct state {
    layout r;
    long long len = 0;         // cells of the current line: the farthest column reached
    long long col = 0;         // the column of the last cell
    bool seen_cell = false;    // the current line has a cell other than a blank
    long long page_lines = 0;  // lines ended on the current page
    bool page_open = false;    // anything since the last form feed
  };
  void cell(state& s, unsigned char b, long long pos) const;
  void back_to_start(state& s) const;
  void end_line(state& s) const;
  void end_page(state& s) const;

  paper f_;
  state s_;
  long long pos_ = 0;        // the position of the last byte or symbol added
  bool pending_cr_ = false;  // a carriage return waits for what follows it
};

// Writes the report of the layout, one line per point, each line beginning
// with prefix.
void write_layout(const layout& r, const paper& f, std::string_view prefix, std::ostream& out);

// How a file is fitted to the page (tramuta impagina).
struct adattamento {
  paper carta;
  long long margine = 0;     // blank cells before every line that holds a cell
  bool solo_lf = false;      // lines end with LF instead of CR LF
  bool salto_finale = true;  // the last page ends with a form feed
};

// What fitting a file changed.
struct adattato {
  long long broken = 0;        // lines broken at a blank
  long long cut = 0;           // words cut at the width
  long long pages_before = 0;  // pages of the source, as the page report counts them
  long long pages_after = 0;   // pages written
  // The first cuts: the page and the line within it of the source (from 1).
  std::vector<std::pair<long long, long long>> cuts;
  static constexpr std::size_t cuts_kept = 20;
};

// Fits the source to the page and converts it through c into output, as
// convert_file writes (a temporary file put in place, or nothing):
// - a line of at most larghezza - margine cells stays as it is; a longer one
//   breaks at its last blank within that width (the blank is dropped) and
//   goes on on the next line; a word longer than the width is cut at it;
// - a form feed of the source always starts a new page; a page of more than
//   righe lines goes on on a new page after righe lines;
// - a lone carriage return ends its line as a line feed does;
// - cells are never changed, only where lines and pages break.
// A symbol that the conversion refuses ends the pass with pass_status::refused,
// nothing written.
tables::pass_result fit_file(std::string_view source, std::string_view output,
                             const tables::conversion& c, const adattamento& a,
                             tables::symbol_counts& n, adattato& r);

// The same for a source already opened by records::platform::open_read (source_os its
// host's name), which the pass owns from now on and closes.
tables::pass_result fit_file(std::FILE* source, std::string_view source_os, std::string_view output,
                             const tables::conversion& c, const adattamento& a,
                             tables::symbol_counts& n, adattato& r);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_IMPAGINA_H_
