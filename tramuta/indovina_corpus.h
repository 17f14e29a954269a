// SPDX-License-Identifier: LGPL-2.1-or-later
// The accuracy corpus of tramuta indovina, for its test and its bench: the
// braille of the testing texts (tests/data/indovina/*.brl, Unicode braille
// with its layout, made by scripts/indovina_dati.py in the forms liblouis
// has), each written in every candidate table that holds all its cells,
// whole and in its first 200 B, 500 B and 1 KiB; the same braille as Unicode
// text; files whose first half is written in one table and the rest in
// another; the texts themselves as plain text; and random bytes. Each file
// is ranked against the candidates, and the results are counted by group.
#ifndef TRAMUTEX_TRAMUTA_INDOVINA_CORPUS_H_
#define TRAMUTEX_TRAMUTA_INDOVINA_CORPUS_H_

#include <map>
#include <string>
#include <vector>

#include "tramuta/riconosci.h"

namespace tramuta::corpus {

// The candidates: the .cod tables of the folders, by name, then Unicode
// braille.
std::vector<candidate> load_candidates(const std::vector<std::string>& folders);

// Imports the public tables the corpus adds to the shipped ones (liblouis's
// and BRLTTY's, from their installed folders) into folder, as .cod tables.
// Returns how many were written.
int import_public_tables(const std::string& folder);

struct tally {
  long long files = 0, right = 0, sure = 0, right_sure = 0, wrong_sure = 0;
  void add(bool ok, bool clear) {
    ++files;
    right += ok;
    sure += clear;
    right_sure += ok && clear;
    wrong_sure += !ok && clear;
  }
};

struct results {
  std::map<std::string, tally> groups;  // "lingua it", "forma 2", "mista", ...
  tally own_1k;                         // one table, >= 1 KiB, the language's own table
  tally all_1k;                         // one table, >= 1 KiB
  tally all;                            // every file
  std::vector<std::string> wrong_sure;  // the files named with exit 0 wrongly
};

// Runs the corpus. every: only each every-th file (1 for the whole corpus).
results run(const std::vector<candidate>& tables, int every);

// The table of results, in Markdown.
std::string table_of(const results& r);

// The goals: no wrong answer with exit status 0; of the one-table files of
// at least 1 KiB in their language's own tables, 95 % right and 75 % right
// with exit status 0; of all one-table files of at least 1 KiB, 90 % right.
// Empty when met, else what is missed.
std::string missed_goals(const results& r);

}  // namespace tramuta::corpus

#endif  // TRAMUTEX_TRAMUTA_INDOVINA_CORPUS_H_
