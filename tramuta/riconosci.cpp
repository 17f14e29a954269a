// SPDX-License-Identifier: LGPL-2.1-or-later
// Scoring candidate code tables against a model of braille text.
#include "tramuta/riconosci.h"

#include <algorithm>
#include <cmath>

#include "records/blockfile.h"
#include "records/units.h"
#include "tables/cells.h"
#include "tables/source.h"
#include "tramuta/modello.h"

namespace tramuta {

namespace {

constexpr int source_unit = 1;

// Symbols: cells 0 to 255 (bit k-1 for dot k, 0 the blank), the layout bytes,
// and a byte that has no cell in the table. The model's symbols come first,
// in the order the script counts them.
constexpr int sym_lf = 256, sym_cr = 257, sym_ff = 258, sym_ctrl = 259, sym_zero = 260;
constexpr int sym_nocell = 261;
constexpr int scoring_symbols = 262;
static_assert(symbol_cell == 256, "the Unicode source's cells follow its 256 bytes");
static_assert(modello::symbols == sym_nocell);

// What a byte without a cell costs, in bits: far less likely than any cell
// the model has seen, so that a table that leaves bytes without cells loses
// against one that gives them cells, unless those cells are unlike braille.
constexpr double nocell_bits = -14.0;

// What a byte costs, in bits, that shares its cell with another byte the
// file uses more often. A program that writes braille for a table gives each
// cell one byte, so a file that spells one cell with two bytes (both cases
// of a letter, say) was likely written in a table that tells them apart.
constexpr double shared_cell_bits = -12.0;

// How strongly the pair counts of a model lean on its single counts where
// they have seen little.
constexpr double smoothing = 4.0;

struct dense_model {
  std::vector<float> single;  // log2 of the share of each symbol
  std::vector<float> pair;    // [a * scoring_symbols + b]: log2 P(b after a)
};

dense_model densify(const modello::model& m) {
  dense_model d;
  d.single.assign(scoring_symbols, 0.f);
  d.pair.assign(static_cast<std::size_t>(scoring_symbols) * scoring_symbols, 0.f);
  double total = 0;
  for (int s = 0; s < modello::symbols; ++s) total += m.symbols[s];
  std::vector<double> share(scoring_symbols, 0.0);
  for (int s = 0; s < modello::symbols; ++s) {
    share[s] = (m.symbols[s] + 0.5) / (total + 0.5 * modello::symbols);
    d.single[s] = static_cast<float>(std::log2(share[s]));
  }
  d.single[sym_nocell] = static_cast<float>(nocell_bits);
  std::vector<double> row(scoring_symbols, 0.0);
  std::vector<double> count(static_cast<std::size_t>(scoring_symbols) * scoring_symbols, 0.0);
  for (int i = 0; i < m.pair_count; ++i) {
    const modello::pair& p = m.pairs[i];
    count[static_cast<std::size_t>(p.a) * scoring_symbols + p.b] += p.count;
    row[p.a] += p.count;
  }
  for (int a = 0; a < modello::symbols; ++a) {
    for (int b = 0; b < modello::symbols; ++b) {
      std::size_t k = static_cast<std::size_t>(a) * scoring_symbols + b;
      d.pair[k] =
          static_cast<float>(std::log2((count[k] + smoothing * share[b]) / (row[a] + smoothing)));
    }
    d.pair[static_cast<std::size_t>(a) * scoring_symbols + sym_nocell] =
        static_cast<float>(nocell_bits);
  }
  // After a byte without a cell nothing is known of what follows.
  for (int b = 0; b < scoring_symbols; ++b)
    d.pair[static_cast<std::size_t>(sym_nocell) * scoring_symbols + b] = d.single[b];
  return d;
}

const std::vector<dense_model>& models() {
  static const std::vector<dense_model> all = [] {
    std::vector<dense_model> v;
    for (const modello::model& m : modello::models) v.push_back(densify(m));
    return v;
  }();
  return all;
}

int symbol_of(const codes& kod, int b) {
  switch (b) {
    case 0:
      return sym_zero;
    case 10:
      return sym_lf;
    case 12:
      return sym_ff;
    case 13:
      return sym_cr;
    case 32:
      return 0;
    default:
      break;
  }
  if (b < 32) return sym_ctrl;
  int d = cell_of_dots(kod[b]);
  return d < 0 ? sym_nocell : d;
}

// How far from the model text a table's cells are, as a score: bits per byte
// at or under text_bits give 100, at or over noise_bits 0.
constexpr double text_bits = 3.0;
constexpr double noise_bits = 9.0;

int score_of(double bits) {
  double s = 100.0 * (noise_bits - bits) / (noise_bits - text_bits);
  return static_cast<int>(std::lround(std::clamp(s, 0.0, 100.0)));
}

// The least score of a table that fits a file, and the least lead, in bits,
// of the best table over the first one that decodes the file to other cells.
constexpr int least_score = 40;
constexpr double least_margin = 30.0;

// A symbol of a Unicode braille source as a symbol of the scoring.
int text_symbol(int s) {
  if (s >= symbol_cell && s < symbol_cell + 256) return s - symbol_cell;
  if (s > 32) return sym_nocell;
  codes none = {};
  return symbol_of(none, s);
}

struct pair_count {
  std::uint16_t a, b;
  std::uint64_t n;
};

// The guess for Unicode braille, from the file read as text.
guess score_text(const text_counts& text, std::size_t t, const std::vector<dense_model>& ms) {
  guess g;
  g.table = t;
  if (text.n == 0) {
    g.bits = noise_bits;
    return g;
  }
  double best = -HUGE_VAL;
  for (const dense_model& m : ms) {
    double fit = m.single[static_cast<std::size_t>(text.first)];
    for (std::size_t k = 0; k < text.pairs.size(); ++k)
      if (text.pairs[k] != 0) fit += static_cast<double>(text.pairs[k]) * m.pair[k];
    best = std::max(best, fit);
  }
  g.fit = best;
  g.bits = -best / static_cast<double>(text.n);
  g.score = score_of(g.bits);
  g.lost = text.other;
  g.covered = 1.0 - static_cast<double>(text.other) / static_cast<double>(text.n);
  return g;
}

}  // namespace

void text_counts::add(int s) {
  if (pairs.empty()) pairs.assign(static_cast<std::size_t>(scoring_symbols) * scoring_symbols, 0);
  read = true;
  if (prev_ < 0)
    first = s;
  else
    ++pairs[static_cast<std::size_t>(prev_) * scoring_symbols + s];
  if (s == sym_nocell) ++other;
  ++n;
  prev_ = s;
}

bool read_counts(const std::string& name, file_counts& counts, layout_tracker* pages,
                 std::string& reason, bool unicode, layout_tracker* text_pages) {
  if (open_read(source_unit, name, kind::block) != io::ok) {
    reason = unit_reason(source_unit);
    return false;
  }
  filereset(source_unit);
  for (std::int32_t b; (b = karfile(source_unit)) != end_marker;) {
    counts.add(static_cast<unsigned char>(b));
    if (pages != nullptr) pages->add(static_cast<unsigned char>(b));
  }
  (void)close_unit(source_unit);
  if (unicode) {
    counts.text.read = true;
    auto take = [&](int s, long long where) {
      int t = text_symbol(s);
      counts.text.add(t);
      // Layout bytes as themselves, the blank cell as a blank, any other
      // cell or character as one cell.
      if (text_pages != nullptr)
        text_pages->add(static_cast<unsigned char>(s <= 32 ? s : t == 0 ? 32 : 'x'), where);
    };
    if (read_symbols(name, true, take) < 0) {
      reason = unit_reason(source_unit);
      return false;
    }
  }
  return true;
}

double agreement(const file_counts& c, const codes& a, const codes& b) {
  if (c.n == 0) return 1.0;
  long long same = 0;
  for (int x = 0; x < 256; ++x)
    if (x <= 32 || a[x] == b[x]) same += c.bytes[x];
  return static_cast<double>(same) / static_cast<double>(c.n);
}

double agreement(const file_counts& c, const candidate& a, const candidate& b) {
  if (a.unicode == b.unicode) return a.unicode ? 1.0 : agreement(c, a.kod, b.kod);
  if (c.n == 0) return 1.0;
  long long layout = 0;
  for (int x = 0; x <= 32; ++x) layout += c.bytes[x];
  return static_cast<double>(layout) / static_cast<double>(c.n);
}

ranking rank_tables(const file_counts& c, const std::vector<candidate>& tables) {
  ranking r;
  std::vector<pair_count> pairs;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      if (std::uint64_t n = c.pairs[static_cast<std::size_t>(a) * 256 + b]; n != 0)
        pairs.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), n});

  const std::vector<dense_model>& ms = models();
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t].unicode) {
      r.rows.push_back(score_text(c.text, t, ms));
      continue;
    }
    const codes& kod = tables[t].kod;
    int sym[256];
    for (int b = 0; b < 256; ++b) sym[b] = symbol_of(kod, b);
    guess g;
    g.table = t;
    double best = -HUGE_VAL;
    for (const dense_model& m : ms) {
      double fit = c.first >= 0 ? m.single[sym[c.first]] : 0.0;
      for (const pair_count& p : pairs)
        fit += static_cast<double>(p.n) *
               m.pair[static_cast<std::size_t>(sym[p.a]) * scoring_symbols + sym[p.b]];
      best = std::max(best, fit);
    }
    // Per cell, the byte the file uses most and the count of the others.
    std::vector<long long> most(scoring_symbols, 0), all(scoring_symbols, 0);
    for (int b = 33; b < 256; ++b) {
      if (sym[b] == sym_nocell) continue;
      most[sym[b]] = std::max(most[sym[b]], c.bytes[b]);
      all[sym[b]] += c.bytes[b];
    }
    for (int s = 0; s < scoring_symbols; ++s)
      best += shared_cell_bits * static_cast<double>(all[s] - most[s]);
    g.fit = c.n == 0 ? 0.0 : best;
    g.bits = c.n == 0 ? noise_bits : -best / static_cast<double>(c.n);
    g.score = c.n == 0 ? 0 : score_of(g.bits);
    for (int b = 33; b < 256; ++b)
      if (kod[b] == 0) g.lost += c.bytes[b];
    g.covered = c.n == 0 ? 1.0 : 1.0 - static_cast<double>(g.lost) / static_cast<double>(c.n);
    r.rows.push_back(g);
  }
  std::stable_sort(r.rows.begin(), r.rows.end(),
                   [](const guess& x, const guess& y) { return x.fit > y.fit; });

  for (std::size_t i = 1; i < r.rows.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      double same = agreement(c, tables[r.rows[i].table], tables[r.rows[j].table]);
      if (same >= same_cells) {
        r.rows[i].same_as = static_cast<int>(j);
        r.rows[i].agreement = same;
        break;
      }
    }
  }
  if (r.rows.empty() || c.n == 0) return r;
  r.fits = r.rows[0].score >= least_score;
  r.clear = r.fits;
  for (std::size_t i = 1; i < r.rows.size(); ++i) {
    if (agreement(c, tables[r.rows[0].table], tables[r.rows[i].table]) >= same_cells) continue;
    r.rival = static_cast<int>(i);
    r.margin = r.rows[0].fit - r.rows[i].fit;
    r.clear = r.fits && r.margin >= least_margin;
    break;
  }
  return r;
}

}  // namespace tramuta
