// SPDX-License-Identifier: LGPL-2.1-or-later
// Which code table a print file was written in: the file's bytes are read
// once, as the conversion reads them, and each candidate table is scored by
// how much the cells it decodes look like braille text.
//
// The models (modello.h, learnt by scripts/indovina_dati.py) count cells and
// pairs of consecutive cells, layout bytes among them, in braille text of
// several languages and codes. A table's fit is the log-likelihood of its
// cell sequence under the model that suits it best; a byte without a cell
// costs a fixed penalty. Two tables that give at least 99 % of the file's
// bytes the same cells are equally right, and the ranking says so.
#ifndef TRAMUTEX_TRAMUTA_RICONOSCI_H_
#define TRAMUTEX_TRAMUTA_RICONOSCI_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "records/platform.h"
#include "tables/leggicod.h"
#include "tramuta/impagina.h"

namespace tramuta {

// The symbols of a file read as UTF-8 Unicode braille, counted the same way:
// each braille character, each layout byte, each other character or stretch
// that is not UTF-8. Counted only when Unicode braille is a candidate.
struct text_counts {
  bool read = false;
  long long n = 0;      // symbols
  long long other = 0;  // characters that are neither braille nor layout
  int first = -1;
  std::vector<std::uint64_t> pairs;  // pairs of the scoring's symbols, 262 x 262

  void add(int s);

 private:
  int prev_ = -1;
};

// The pairs of consecutive bytes of one stretch of a file, and where the
// stretch begins: its first byte (counted from 0), its page and its line on
// that page (from 1; a form feed begins a page, a line feed a line).
struct stretch {
  long long start = 0, page = 1, line = 1;
  std::vector<std::uint32_t> keys;    // a * 256 + b, ascending
  std::vector<std::uint32_t> counts;  // how often each
};

// How often each byte, and each pair of consecutive bytes, occurs in the
// data of a file, in the whole file and in at most max_stretches stretches
// of equal length, from first to last, which say where in the file a reading
// changes: 16 bytes long at first, so that a file of a few lines has parts
// to compare, twice as long each time they fill up. Its size does not depend
// on the file's.
struct file_counts {
  long long n = 0;  // bytes of data
  int first = -1;   // the first byte, -1 for none
  std::array<long long, 256> bytes{};
  std::vector<std::uint64_t> pairs = std::vector<std::uint64_t>(256 * 256);  // [a * 256 + b]
  text_counts text;                // the file as Unicode braille, when asked for
  std::vector<stretch> stretches;  // call finish() before reading them

  static constexpr std::size_t max_stretches = 64;

  void add(unsigned char b) {
    if (prev_ < 0) {
      first = b;
    } else {
      std::size_t k = static_cast<std::size_t>(prev_) * 256 + b;
      ++pairs[k];
      if (here_[k]++ == 0) touched_.push_back(static_cast<std::uint32_t>(k));
    }
    ++bytes[b];
    ++n;
    prev_ = b;
    if (b == 12) {
      ++page_;
      line_ = 1;
    } else if (b == 10) {
      ++line_;
    }
    if (n - start_ == length_) close_stretch();
  }

  // Closes the last stretch. Call once, after the last add().
  void finish() {
    if (n > start_) close_stretch();
  }

 private:
  void close_stretch();

  int prev_ = -1;
  long long start_ = 0, length_ = 16, page_ = 1, line_ = 1;
  long long start_page_ = 1, start_line_ = 1;
  std::vector<std::uint32_t> here_ = std::vector<std::uint32_t>(256 * 256);
  std::vector<std::uint32_t> touched_;
};

// Reads the data of the block file name through the block reader on unit 1,
// as the conversion pass does, into counts, and into pages when it is not
// null; with unicode, a second time as Unicode braille into counts.text, and
// into text_pages when it is not null.
// False, with the reason, when the file cannot be opened.
bool read_counts(const std::string& name, file_counts& counts, layout_tracker* pages,
                 std::string& reason, bool unicode = false, layout_tracker* text_pages = nullptr);

// The same from streams that open gives, one for each reading, each a new
// stream at the start of the file (os its host's name) that the reading
// owns.
bool read_counts(const records::platform::stream_opener& open, const std::string& os,
                 file_counts& counts, layout_tracker* pages, std::string& reason,
                 bool unicode = false, layout_tracker* text_pages = nullptr);

// A candidate table, loaded; or Unicode braille, whose cells are the braille
// characters of UTF-8 text.
struct candidate {
  std::string name;
  tables::codes kod = {};
  bool unicode = false;
};

// One line of the ranking.
struct guess {
  std::size_t table = 0;     // index into the candidates
  int score = 0;             // 0 to 100: how well the cells look like braille text
  double bits = 0;           // bits per byte under the model that suits the table
  double fit = 0;            // log-likelihood of the whole file, in bits
  long long lost = 0;        // bytes 33 to 255 without a cell: a conversion makes them 0
  double covered = 1;        // share of the bytes that have a cell or pass as layout
  int same_as = -1;          // index of a better line with the same cells, -1 none
  double agreement = 0;      // share of bytes decoded to the same cells as same_as
  std::vector<double> fits;  // the fit under each model, in bits
  int model = -1;            // the model that suits the table best
};

struct ranking {
  std::vector<guess> rows;  // best first
  bool fits = false;        // the best is braille text at all, as the models know it
  // The verdict: the best fits, gives every byte above 32 a cell, the file
  // seems to hold one table, and on the bytes where any other table that
  // gives them all cells reads other cells, the file shows that the best
  // reads them as braille text and the other does not.
  bool clear = false;
  int rival = -1;     // the first row with other cells than the best, -1 none
  double margin = 0;  // bits by which the best beats the rival (0 without one)
  // Rows of the tables that give every byte a cell, read some bytes other
  // than the best, and that the file cannot tell apart from it.
  std::vector<int> alike;
  // Two tables in one file: the rows of the table of the first part and of
  // the rest, and the stretch where the second begins; -1 when the file
  // seems to hold one table.
  int first_part = -1, second_part = -1;
  long long change_page = 0, change_line = 0, change_byte = 0;
  // Some part of the file, from its start or to its end, is read better in
  // another table than in the best.
  bool part_doubt = false;
};

// Share of the file's bytes to which both tables give the same cell (the same
// dot code, or no cell in both; bytes 0 to 32 always agree). 1 for an empty
// file.
double agreement(const file_counts& c, const tables::codes& a, const tables::codes& b);

// The same for two candidates. Unicode braille and a code table agree on the
// bytes 0 to 32 only: every other byte is part of a character in one and a
// cell of its own in the other.
double agreement(const file_counts& c, const candidate& a, const candidate& b);

// Scores and ranks the tables for the file. REQUIRES: c.text.read when a
// candidate is Unicode braille; c.finish() called.
ranking rank_tables(const file_counts& c, const std::vector<candidate>& tables);

// The least share that makes two tables decode a file alike.
constexpr double same_cells = 0.99;

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_RICONOSCI_H_
