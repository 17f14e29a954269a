// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/table_pair.h"

#include <CLI/CLI.hpp>

#include "tables/cells.h"
#include "tables/pef.h"
#include "tramuta/i18n.h"

using tables::braille_lead;
using tables::braille_second;
using tables::braille_third;
using tables::conversion;
using tables::dots_of_cell;
using tables::fallback;
using tables::fate;
using tables::is_pef_name;
using tables::is_unicode_name;
using tables::symbol_cell;
using tables::symbol_counts;
using tables::symbol_invalid;
using tables::symbol_other;
using tables::table;

namespace tramuta {

bool load_side_or_say(messages& m, const std::string& name, table& t) {
  // Cleared first, so that nothing of a table loaded earlier into t, its unicode flag included,
  // outlives this call, even when loading fails.
  t = table{};
  // A PEF document's cells are Unicode braille.
  if (is_unicode_name(name) || is_pef_name(name)) {
    t.unicode = true;
    return true;
  }
  return load_or_say(m, name, t.kod);
}

// The one list behind both directions: the option looks up a word here and fallback_word searches
// it by value. It is built at the first call and lives until the program ends, so the reference
// stays valid.
const std::map<std::string, fallback>& fallback_words() {
  static const std::map<std::string, fallback> words = {
      {"zero", fallback::zero},
      {"togli-78", fallback::togli_78},
      {"spazio", fallback::spazio},
      {"errore", fallback::errore},
  };
  return words;
}

std::string fallback_word(fallback f) {
  for (const auto& [w, v] : fallback_words())
    if (v == f) return w;
  return "zero";
}

// rule is bound by reference and written during parsing, so it must outlive the parse. Its value
// on entry is what stays when the option is not given.
void add_fallback_option(CLI::App& app, fallback& rule, const char* text) {
  // The word becomes the number that CLI11 turns into the value.
  auto word = [](std::string& v) {
    // A CLI11 validator may rewrite its argument in place; it returns "" to accept it, or the
    // error text to refuse it. An unknown word is therefore reported with the list of valid ones.
    auto it = fallback_words().find(v);
    if (it == fallback_words().end())
      return format(_("--se-manca %1: vale zero, togli-78, spazio o errore"), v);
    v = std::to_string(static_cast<int>(it->second));
    return std::string();
  };
  // transform() runs before CLI11 converts the text, so the conversion to the enum sees the number
  // and not the word.
  app.add_option("--se-manca", rule, format(_("%1 (se manca: zero)"), text))
      ->type_name("zero|togli-78|spazio|errore")
      ->transform(CLI::Validator(word, ""));
}

namespace {

// The cell as UTF-8 text. Three bytes always do, because Unicode braille lies within U+2800 to
// U+28FF.
std::string braille(int cell) {
  std::string s;
  s += static_cast<char>(braille_lead);
  s += static_cast<char>(braille_second(cell));
  s += static_cast<char>(braille_third(cell));
  return s;
}

}  // namespace

std::string symbol_text(const table& from, int s) {
  // Symbols share one number range: bytes below symbol_cell, then cells up to symbol_other, then
  // the two kinds of input that are not braille. A byte's dots are added only when a code table
  // gives it some: with kod[65] equal to 17 the text is "byte 65 (punti 17)".
  if (s < symbol_cell) {
    if (!from.unicode && from.kod[s] != 0) return format(_("byte %1 (punti %2)"), s, from.kod[s]);
    return format(_("byte %1"), s);
  }
  if (s < symbol_other) {
    int cell = s - symbol_cell;
    return format(_("cella %1 (punti %2)"), braille(cell), dots_of_cell(cell));
  }
  return s == symbol_other ? _("caratteri non braille") : _("sequenze non UTF-8");
}

std::string encoding_text(const table& from, const table& to) {
  if (to.unicode) return _(" in UTF-8 (Braille Unicode)");
  if (from.unicode) return _(" da UTF-8 (Braille Unicode)");
  return "";
}

// Builds the total first, then the reasons in brackets, then the outcome that the rule gives. With
// togli-78 and counts no_cell 3, no_target 2 and rescued 4, fell is 9, the reasons are 3 without
// dots and 6 with dots missing from the target, and the outcomes are 4 without dots 7 and 8 and 5
// made 0.
std::string fallback_summary(const conversion& c, const symbol_counts& n, const std::string& da,
                             const std::string& a) {
  long long no_cell = count_of(c, n, fate::no_cell);
  long long no_target = count_of(c, n, fate::no_target);
  long long rescued = count_of(c, n, fate::rescued);
  long long fell = no_cell + no_target + rescued;
  if (fell == 0) return "";
  std::string why;
  if (no_cell > 0)
    why += c.from_unicode ? format(_("%1 non braille o non UTF-8"), no_cell)
                          : format(_("%1 senza punti in %2"), no_cell, da);
  if (no_cell > 0 && no_target + rescued > 0) why += ", ";
  // Rescued symbols count here too: their full cell was missing from the target, even though a
  // cell without dots 7 and 8 was found.
  if (no_target + rescued > 0)
    why += format(_("%1 con punti assenti in %2"), no_target + rescued, a);
  switch (c.rule) {
    case fallback::zero:
    case fallback::errore:
      return ", " + format(P_("%1 reso 0 (%2)", "%1 resi 0 (%2)", fell), fell, why);
    case fallback::spazio:
      return ", " + format(P_("%1 reso spazio (%2)", "%1 resi spazio (%2)", fell), fell, why);
    case fallback::togli_78: {
      std::string t = ", " + format(_("%1 al ripiego (%2): "), fell, why);
      if (rescued > 0) t += format(_("%1 senza i punti 7 e 8"), rescued);
      if (rescued > 0 && no_cell + no_target > 0) t += ", ";
      // Under togli-78 whatever could not be rescued ends as 0, for either reason.
      const long long zeros = no_cell + no_target;
      if (zeros > 0) t += format(P_("%1 reso 0", "%1 resi 0", zeros), zeros);
      return t;
    }
  }
  return "";
}

std::string made_text(const conversion& c, int s, long long times) {
  // Tested before the rule, since under togli-78 some symbols lose dots 7 and 8 while others
  // become 0. What matches neither this test nor spazio is worded as 0.
  if (c.what[s] == fate::rescued)
    return format(P_("%1 byte perde i punti 7 e 8", "%1 byte perdono i punti 7 e 8", times), times);
  if (c.rule == fallback::spazio)
    return format(P_("%1 byte diventa spazio", "%1 byte diventano spazio", times), times);
  return format(P_("%1 byte diventa 0", "%1 byte diventano 0", times), times);
}

std::string fell_text(const conversion& c, const table& from, int s, const std::string& da,
                      const std::string& a) {
  // These two come before the cell test because their numbers are also above symbol_cell; after it
  // they would be described as cells.
  if (s == symbol_other) return _("un carattere che non è braille");
  if (s == symbol_invalid) return _("byte che non sono UTF-8");
  if (s >= symbol_cell) {
    int cell = s - symbol_cell;
    return format(_("la cella %1 (punti %2) senza corrispondenza in %3"), braille(cell),
                  dots_of_cell(cell), a);
  }
  if (c.what[s] == fate::no_cell) return format(_("il byte %1 non ha punti in %2"), s, da);
  // What remains is a byte that has dots which the target lacks: byte 67 of a.cod, with dots 14,
  // gives "punti 14 del byte 67 di a.cod senza corrispondenza in b.cod".
  return format(_("punti %1 del byte %2 di %3 senza corrispondenza in %4"), from.kod[s], s, da, a);
}

}  // namespace tramuta
