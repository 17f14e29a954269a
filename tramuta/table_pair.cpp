// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/table_pair.h"

#include <CLI/CLI.hpp>

#include "tables/cells.h"

namespace tramuta {

bool load_side_or_say(messages& m, const std::string& name, table& t) {
  t = table{};
  if (is_unicode_name(name)) {
    t.unicode = true;
    return true;
  }
  return load_or_say(m, name, t.kod);
}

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

void add_fallback_option(CLI::App& app, fallback& rule, const char* text) {
  // The word becomes the number that CLI11 turns into the value.
  auto word = [](std::string& v) {
    auto it = fallback_words().find(v);
    if (it == fallback_words().end())
      return "--se-manca " + v + ": vale zero, togli-78, spazio o errore";
    v = std::to_string(static_cast<int>(it->second));
    return std::string();
  };
  app.add_option("--se-manca", rule, text)
      ->type_name("zero|togli-78|spazio|errore")
      ->transform(CLI::Validator(word, ""))
      ->default_str("zero");
}

namespace {

std::string braille(int cell) {
  std::string s;
  s += static_cast<char>(braille_lead);
  s += static_cast<char>(braille_second(cell));
  s += static_cast<char>(braille_third(cell));
  return s;
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string symbol_text(const table& from, int s) {
  if (s < symbol_cell) {
    std::string t = "byte " + std::to_string(s);
    if (!from.unicode && from.kod[s] != 0) t += " (punti " + std::to_string(from.kod[s]) + ")";
    return t;
  }
  if (s < symbol_other) {
    int cell = s - symbol_cell;
    return "cella " + braille(cell) + " (punti " + std::to_string(dots_of_cell(cell)) + ")";
  }
  return s == symbol_other ? "caratteri non braille" : "sequenze non UTF-8";
}

std::string encoding_text(const table& from, const table& to) {
  if (to.unicode) return " in UTF-8 (Braille Unicode)";
  if (from.unicode) return " da UTF-8 (Braille Unicode)";
  return "";
}

std::string fallback_summary(const conversion& c, const symbol_counts& n, const std::string& da,
                             const std::string& a) {
  long long no_cell = count_of(c, n, fate::no_cell);
  long long no_target = count_of(c, n, fate::no_target);
  long long rescued = count_of(c, n, fate::rescued);
  long long fell = no_cell + no_target + rescued;
  if (fell == 0) return "";
  std::string why;
  if (no_cell > 0)
    why += std::to_string(no_cell) +
           (c.from_unicode ? " non braille o non UTF-8" : " senza punti in " + da);
  if (no_cell > 0 && no_target + rescued > 0) why += ", ";
  if (no_target + rescued > 0)
    why += std::to_string(no_target + rescued) + " con punti assenti in " + a;
  switch (c.rule) {
    case fallback::zero:
    case fallback::errore:
      return ", " + plural(fell, "reso 0", "resi 0") + " (" + why + ")";
    case fallback::spazio:
      return ", " + plural(fell, "reso spazio", "resi spazio") + " (" + why + ")";
    case fallback::togli_78: {
      std::string t = ", " + std::to_string(fell) + " al ripiego (" + why + "): ";
      if (rescued > 0) t += std::to_string(rescued) + " senza i punti 7 e 8";
      if (rescued > 0 && no_cell + no_target > 0) t += ", ";
      if (no_cell + no_target > 0) t += plural(no_cell + no_target, "reso 0", "resi 0");
      return t;
    }
  }
  return "";
}

std::string made_text(const conversion& c, int s, long long times) {
  std::string n = std::to_string(times) + " byte ";
  bool one = times == 1;
  if (c.what[s] == fate::rescued) return n + (one ? "perde" : "perdono") + " i punti 7 e 8";
  return n + (one ? "diventa " : "diventano ") + (c.rule == fallback::spazio ? "spazio" : "0");
}

std::string fell_text(const conversion& c, const table& from, int s, const std::string& da,
                      const std::string& a) {
  if (s == symbol_other) return "un carattere che non è braille";
  if (s == symbol_invalid) return "byte che non sono UTF-8";
  if (s >= symbol_cell) {
    int cell = s - symbol_cell;
    return "la cella " + braille(cell) + " (punti " + std::to_string(dots_of_cell(cell)) +
           ") senza corrispondenza in " + a;
  }
  if (c.what[s] == fate::no_cell) return "il byte " + std::to_string(s) + " non ha punti in " + da;
  return "punti " + std::to_string(from.kod[s]) + " del byte " + std::to_string(s) + " di " + da +
         " senza corrispondenza in " + a;
}

}  // namespace tramuta
