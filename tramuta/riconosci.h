// SPDX-License-Identifier: LGPL-2.1-or-later
// Which code table a print file was written in: the file's bytes are read
// once, as the conversion reads them, and each candidate table is scored by
// how much the cells it decodes look like braille text.
//
// The model (modello.h, learnt by scripts/indovina_dati.py) counts cells and
// pairs of consecutive cells, layout bytes among them, in braille text of
// several languages and codes. A table's fit is the log-likelihood of its
// cell sequence under the model that suits it best; a byte without a cell
// costs a fixed penalty. Two tables that give at least 99 % of the file's
// bytes the same cells are equally right, and the ranking says so.
#ifndef TRAMUTEX_TRAMUTA_RICONOSCI_H_
#define TRAMUTEX_TRAMUTA_RICONOSCI_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// How often each byte, and each pair of consecutive bytes, occurs in the
// data of a file. Its size does not depend on the file's.
struct file_counts {
  long long n = 0;  // bytes of data
  int first = -1;   // the first byte, -1 for none
  std::array<long long, 256> bytes{};
  std::vector<std::uint64_t> pairs = std::vector<std::uint64_t>(256 * 256);  // [a * 256 + b]
  text_counts text;  // the file as Unicode braille, when asked for

  void add(unsigned char b) {
    if (prev_ < 0)
      first = b;
    else
      ++pairs[static_cast<std::size_t>(prev_) * 256 + b];
    ++bytes[b];
    ++n;
    prev_ = b;
  }

 private:
  int prev_ = -1;
};

// Reads the data of the block file name through the block reader on unit 1,
// as the conversion pass does, into counts, and into pages when it is not
// null; with unicode, a second time as Unicode braille into counts.text, and
// into text_pages when it is not null.
// False, with the reason, when the file cannot be opened.
bool read_counts(const std::string& name, file_counts& counts, layout_tracker* pages,
                 std::string& reason, bool unicode = false, layout_tracker* text_pages = nullptr);

// A candidate table, loaded; or Unicode braille, whose cells are the braille
// characters of UTF-8 text.
struct candidate {
  std::string name;
  codes kod = {};
  bool unicode = false;
};

// One line of the ranking.
struct guess {
  std::size_t table = 0;  // index into the candidates
  int score = 0;          // 0 to 100: how well the cells look like braille text
  double bits = 0;        // bits per byte under the model that suits the table
  double fit = 0;         // log-likelihood of the whole file, in bits
  long long lost = 0;     // bytes 33 to 255 without a cell: a conversion makes them 0
  double covered = 1;     // share of the bytes that have a cell or pass as layout
  int same_as = -1;       // index of a better line with the same cells, -1 none
  double agreement = 0;   // share of bytes decoded to the same cells as same_as
};

struct ranking {
  std::vector<guess> rows;  // best first
  bool fits = false;        // the best is braille text at all
  bool clear = false;       // fits, and beats every table with other cells
  int rival = -1;           // the first row with other cells than the best, -1 none
  double margin = 0;        // bits by which the best beats the rival (0 without one)
};

// Share of the file's bytes to which both tables give the same cell (the same
// dot code, or no cell in both; bytes 0 to 32 always agree). 1 for an empty
// file.
double agreement(const file_counts& c, const codes& a, const codes& b);

// The same for two candidates. Unicode braille and a code table agree on the
// bytes 0 to 32 only: every other byte is part of a character in one and a
// cell of its own in the other.
double agreement(const file_counts& c, const candidate& a, const candidate& b);

// Scores and ranks the tables for the file. REQUIRES: c.text.read when a
// candidate is Unicode braille.
ranking rank_tables(const file_counts& c, const std::vector<candidate>& tables);

// The least share that makes two tables decode a file alike.
constexpr double same_cells = 0.99;

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_RICONOSCI_H_
