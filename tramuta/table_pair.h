// SPDX-License-Identifier: LGPL-2.1-or-later
// The tables named on the command line of converti, analizza and mostra,
// `unicode` among them, and the fallback for missing cells (--se-manca):
// loading, the option, and the words the reports use for them.
#ifndef TRAMUTEX_TRAMUTA_TABLE_PAIR_H_
#define TRAMUTEX_TRAMUTA_TABLE_PAIR_H_

#include <map>
#include <string>

#include "tables/conversion.h"
#include "tramuta/inputs.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tramuta {

// Loads the table named on the command line into t: Unicode braille for the
// name `unicode`, else the code table, as load_or_say loads it (and says
// why not).
bool load_side_or_say(messages& m, const std::string& name, tables::table& t);

// The words of --se-manca and their fallbacks.
const std::map<std::string, tables::fallback>& fallback_words();
std::string fallback_word(tables::fallback f);

// Adds the option --se-manca to a subcommand, into rule (zero by default).
void add_fallback_option(CLI::App& app, tables::fallback& rule, const char* text);

// What a symbol of the source is, for the reports: "byte 65 (punti 17)",
// "cella ⡁ (punti 17)", "caratteri non braille", "sequenze non UTF-8".
std::string symbol_text(const tables::table& from, int s);

// How the file line tells the encoding: "" between code tables, else
// " in UTF-8 (Braille Unicode)" (target) or " da UTF-8 (Braille Unicode)"
// (source), both for `unicode` to `unicode`.
std::string encoding_text(const tables::table& from, const tables::table& to);

// What the fallback did in one file, for its line: "" when nothing fell
// back, else ", 9 resi 0 (3 senza punti in A, 6 con punti assenti in B)",
// with "resi spazio" for spazio, and for togli-78 ", 9 al ripiego (...): 4
// senza i punti 7 e 8, 5 resi 0".
std::string fallback_summary(const tables::conversion& c, const tables::symbol_counts& n,
                             const std::string& da, const std::string& a);

// What became of the times occurrences of a symbol that fell back: "1 byte
// diventa 0", "3 byte diventano spazio", "2 byte perdono i punti 7 e 8".
std::string made_text(const tables::conversion& c, int s, long long times);

// Why a symbol fell back: "il byte 120 non ha punti in A", "punti 14 del
// byte 67 di A senza corrispondenza in B", "la cella ⡁ (punti 17) senza
// corrispondenza in B", "un carattere che non è braille", "byte che non
// sono UTF-8".
std::string fell_text(const tables::conversion& c, const tables::table& from, int s,
                      const std::string& da, const std::string& a);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_TABLE_PAIR_H_
