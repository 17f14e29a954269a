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

namespace platform = records::platform;
using records::end_marker;
using records::io;
using records::kind;
using records::source_unit;
using tables::cell_of_dots;
using tables::codes;
using tables::read_symbols;
using tables::symbol_cell;

namespace tramuta {

namespace {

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

// How much worse, in bits a byte, a table that gives every byte of the file
// a cell may read it and still come before one that leaves a byte above 32
// without a cell: such a table did not write the file, unless none that
// reads every byte fits braille text nearly as well.
constexpr double whole_table_bits = 1.0;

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
    for (const modello::model& m : modello::models()) v.push_back(densify(m));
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
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const dense_model& m = ms[i];
    double fit = m.single[static_cast<std::size_t>(text.first)];
    for (std::size_t k = 0; k < text.pairs.size(); ++k)
      if (text.pairs[k] != 0) fit += static_cast<double>(text.pairs[k]) * m.pair[k];
    g.fits.push_back(fit);
    if (fit > best) {
      best = fit;
      g.model = static_cast<int>(i);
    }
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

void file_counts::close_stretch() {
  stretch st;
  st.start = start_;
  st.page = start_page_;
  st.line = start_line_;
  std::sort(touched_.begin(), touched_.end());
  for (std::uint32_t k : touched_) {
    st.keys.push_back(k);
    st.counts.push_back(here_[k]);
    here_[k] = 0;
  }
  touched_.clear();
  stretches.push_back(std::move(st));
  start_ = n;
  start_page_ = page_;
  start_line_ = line_;
  if (stretches.size() < max_stretches) return;
  // Full: every two neighbours become one, twice as long.
  std::vector<stretch> merged;
  for (std::size_t i = 0; i + 1 < stretches.size(); i += 2) {
    stretch m;
    const stretch &a = stretches[i], &b = stretches[i + 1];
    m.start = a.start;
    m.page = a.page;
    m.line = a.line;
    std::size_t x = 0, y = 0;
    while (x < a.keys.size() || y < b.keys.size()) {
      if (y == b.keys.size() || (x < a.keys.size() && a.keys[x] < b.keys[y])) {
        m.keys.push_back(a.keys[x]);
        m.counts.push_back(a.counts[x++]);
      } else if (x == a.keys.size() || b.keys[y] < a.keys[x]) {
        m.keys.push_back(b.keys[y]);
        m.counts.push_back(b.counts[y++]);
      } else {
        m.keys.push_back(a.keys[x]);
        m.counts.push_back(a.counts[x++] + b.counts[y++]);
      }
    }
    merged.push_back(std::move(m));
  }
  stretches = std::move(merged);
  length_ *= 2;
}

bool read_counts(const std::string& name, file_counts& counts, layout_tracker* pages,
                 std::string& reason, bool unicode, layout_tracker* text_pages) {
  const std::string os = platform::os_name(name);
  return read_counts([&os](platform::failure& why) { return platform::open_read(os, why); }, os,
                     counts, pages, reason, unicode, text_pages);
}

bool read_counts(const platform::stream_opener& open, const std::string& os, file_counts& counts,
                 layout_tracker* pages, std::string& reason, bool unicode,
                 layout_tracker* text_pages) {
  platform::failure why;
  std::FILE* f = open(why);
  if (f == nullptr) {
    reason = platform::words(why);
    return false;
  }
  if (open_read(source_unit, f, os, kind::block) != io::ok) {
    reason = platform::words(unit_reason(source_unit));
    return false;
  }
  filereset(source_unit);
  for (std::int32_t b; (b = karfile(source_unit)) != end_marker;) {
    counts.add(static_cast<unsigned char>(b));
    if (pages != nullptr) pages->add(static_cast<unsigned char>(b));
  }
  (void)close_unit(source_unit);
  counts.finish();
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
    f = open(why);
    if (f == nullptr) {
      reason = platform::words(why);
      return false;
    }
    if (read_symbols(f, os, true, take) < 0) {
      reason = platform::words(unit_reason(source_unit));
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

namespace {

// The symbols of the bytes under a candidate; for Unicode braille, whose
// cells are characters, the layout bytes and no cell for any other byte.
std::array<int, 256> symbols_of(const candidate& t) {
  std::array<int, 256> sym{};
  codes none = {};
  for (int b = 0; b < 256; ++b) sym[b] = symbol_of(t.unicode ? none : t.kod, b);
  return sym;
}

// What each byte costs for sharing its cell with a byte the file uses more
// (shared_cell_bits), 0 for the byte each cell is written with most.
std::array<double, 256> shared_costs(const file_counts& c, const std::array<int, 256>& sym) {
  std::array<double, 256> cost{};
  std::vector<int> most(scoring_symbols, -1);
  for (int b = 33; b < 256; ++b) {
    if (sym[b] == sym_nocell || c.bytes[b] == 0) continue;
    int& m = most[sym[b]];
    if (m < 0 || c.bytes[b] > c.bytes[m]) m = b;
  }
  for (int b = 33; b < 256; ++b)
    if (sym[b] != sym_nocell && c.bytes[b] != 0 && most[sym[b]] != b) cost[b] = shared_cell_bits;
  return cost;
}

// Bytes of the file that the two candidates read as different cells.
long long differing(const file_counts& c, const candidate& a, const candidate& b) {
  return static_cast<long long>(std::lround((1.0 - agreement(c, a, b)) * static_cast<double>(c.n)));
}

// What the best reading must show, on the bytes where another table reads
// other cells, to be told apart from it: at least least_differing such
// bytes, and under every model that reads either reading nearly as well as
// the best reading is read (within plausible_bits a byte), a lead of
// least_lead bits and least_lead_per_byte a differing byte. A model of
// another language or code that reads the other table's cells as well is a
// reason to doubt: the cells where they differ are then read as text either
// way, as any computer braille table reads plain text as its own. A model
// that reads the whole file worse by more than that is no such reason: its
// form (another code of the same language, say) is not the file's, and
// which cells it expects where the tables differ says nothing of them.
constexpr long long least_differing = 3;
constexpr double least_lead = 40.0;
constexpr double least_lead_per_byte = 1.0;
constexpr double plausible_bits = 0.05;

// True when the file is written as plain text is, in ASCII bytes (and
// layout) with both small and capital letters, and the two tables give the
// small letters of ASCII the same cells: then each reads the file as its
// own computer braille of a plain text (8-dot computer braille is the text's
// own bytes), and where they differ (capitals with or without dot 7, digits,
// punctuation) nothing in the file says which it is. A file of 6-dot
// braille gives each letter one byte, in one case only: it is not plain
// text, and the lead on the bytes the two read otherwise decides.
// How much worse, in bits a byte, the other reading of such a file may fit
// and still be read as text.
constexpr double plain_text_bits = 0.6;

bool plain_text_alike(const file_counts& c, const candidate& a, const candidate& b) {
  if (a.unicode || b.unicode) return false;
  for (int x = 128; x < 256; ++x)
    if (c.bytes[x] != 0) return false;
  long long small = 0, capital = 0;
  for (int x = 'a'; x <= 'z'; ++x) small += c.bytes[x];
  for (int x = 'A'; x <= 'Z'; ++x) capital += c.bytes[x];
  if (small == 0 || capital == 0) return false;
  for (int x = 'a'; x <= 'z'; ++x)
    if (a.kod[x] != b.kod[x]) return false;
  return true;
}

bool told_apart(const file_counts& c, const guess& best, const guess& other, long long diff) {
  if (diff < least_differing) return false;
  double floor = best.fit - plausible_bits * static_cast<double>(c.n);
  double need = std::max(least_lead, least_lead_per_byte * static_cast<double>(diff));
  for (std::size_t m = 0; m < best.fits.size(); ++m) {
    if (std::max(best.fits[m], other.fits[m]) < floor) continue;
    if (best.fits[m] - other.fits[m] < need) return false;
  }
  return true;
}

// Two tables in one file. For the first tables of the ranking, each
// stretch is scored in each table under the model that suits the table;
// the file holds two tables when for some tables x and y and some stretch k,
// x reads the stretches before k better than y by a clear lead, and y reads
// those from k on better than x by a clear lead.
constexpr std::size_t mixture_tables = 10;
constexpr double least_part_lead = 80.0;
constexpr double least_part_lead_per_byte = 3.0;  // a byte read otherwise in that part
constexpr long long least_part_differing = 4;
// Where the file is cut, as a share of its stretches, for each side to
// hold evidence of its own: from middle_cut to 1 - middle_cut.
constexpr double middle_cut = 0.4;
// How much better, in bits, another table must read a part of the file,
// from its start or to its end, for the part to seem written in it: a
// second table must pay for being named, which of the first ten and from
// which of up to 64 stretches (about 10 bits). A part that the other reads
// as well or a few bits better, on a byte or two where the two differ
// (often the last stretch, or a tie where neither reading is text), is no
// evidence of a second table.
constexpr double least_part_doubt = 10.0;

// pre[k]: the fit of stretches 0 to k-1 of the file read in table t under
// model m, with the cost of bytes that share a cell.
void prefix_fits(const file_counts& c, const candidate& t, const dense_model& m,
                 std::vector<double>& pre) {
  std::array<int, 256> sym = symbols_of(t);
  std::array<double, 256> cost = shared_costs(c, sym);
  pre.assign(c.stretches.size() + 1, 0.0);
  for (std::size_t k = 0; k < c.stretches.size(); ++k) {
    const stretch& st = c.stretches[k];
    double fit = 0;
    for (std::size_t i = 0; i < st.keys.size(); ++i)
      fit += static_cast<double>(st.counts[i]) *
             (m.pair[static_cast<std::size_t>(sym[st.keys[i] >> 8]) * scoring_symbols +
                     sym[st.keys[i] & 0xff]] +
              cost[st.keys[i] & 0xff]);
    pre[k + 1] = pre[k] + fit;
  }
}

void find_mixture(const file_counts& c, const std::vector<candidate>& tables,
                  const std::vector<dense_model>& ms, ranking& r) {
  const std::size_t s = c.stretches.size();
  if (s < 2) return;
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < r.rows.size() && rows.size() < mixture_tables; ++i) {
    const candidate& t = tables[r.rows[i].table];
    if (t.unicode || r.rows[i].model < 0) continue;
    // A table that reads every byte of the file as a better one does
    // reads each part alike too: it takes no place of the ten.
    if (std::none_of(rows.begin(), rows.end(), [&](std::size_t j) {
          return agreement(c, tables[r.rows[j].table], t) >= 1.0;
        }))
      rows.push_back(i);
  }
  if (rows.empty()) return;
  // The table of one part of a file of two may rank far down, when the
  // other part is the longer: the tables that read some part of the file,
  // from its start or to its end, best against the first (each under the
  // model that suits it) join the first ten, ten more at most.
  std::vector<double> pre(s + 1), first(s + 1);
  std::vector<std::pair<double, std::size_t>> ahead;
  if (rows[0] == 0)
    prefix_fits(c, tables[r.rows[0].table], ms[static_cast<std::size_t>(r.rows[0].model)], first);
  for (std::size_t i = 1; rows[0] == 0 && i < r.rows.size(); ++i) {
    const candidate& t = tables[r.rows[i].table];
    if (t.unicode || r.rows[i].model < 0 || std::find(rows.begin(), rows.end(), i) != rows.end())
      continue;
    prefix_fits(c, t, ms[static_cast<std::size_t>(r.rows[i].model)], pre);
    double lead = -HUGE_VAL;
    for (std::size_t k = 1; k < s; ++k)
      lead = std::max({lead, pre[k] - first[k], (pre[s] - pre[k]) - (first[s] - first[k])});
    if (lead > 0) ahead.push_back({lead, i});
  }
  std::stable_sort(ahead.begin(), ahead.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const std::size_t ranked = rows.size();
  for (const auto& [lead, i] : ahead) {
    if (rows.size() == ranked + mixture_tables) break;
    const candidate& t = tables[r.rows[i].table];
    if (std::none_of(rows.begin(), rows.end(), [&](std::size_t j) {
          return agreement(c, tables[r.rows[j].table], t) >= 1.0;
        }))
      rows.push_back(i);
  }
  if (rows.size() < 2) return;
  // head[t][k]: the best fit, under one model, of stretches 0 to k-1 read
  // in table rows[t]; tail[t][k] the same of stretches k to the last.
  std::vector<std::vector<double>> head(rows.size(), std::vector<double>(s + 1, -HUGE_VAL)),
      tail = head;
  for (std::size_t t = 0; t < rows.size(); ++t) {
    const guess& g = r.rows[rows[t]];
    for (const dense_model& m : ms) {
      prefix_fits(c, tables[g.table], m, pre);
      for (std::size_t k = 0; k <= s; ++k) {
        head[t][k] = std::max(head[t][k], pre[k]);
        tail[t][k] = std::max(tail[t][k], pre[s] - pre[k]);
      }
    }
  }
  double best = -HUGE_VAL;
  std::vector<long long> diff(s + 1), nocell(s + 1);
  for (std::size_t x = 0; x < rows.size(); ++x) {
    const candidate& tx = tables[r.rows[rows[x]].table];
    for (std::size_t y = 0; y < rows.size(); ++y) {
      const candidate& ty = tables[r.rows[rows[y]].table];
      if (x == y || agreement(c, tx, ty) >= 1.0) continue;
      // diff[k]: bytes of stretches 0 to k-1 that the two read otherwise.
      std::array<int, 256> sx = symbols_of(tx), sy = symbols_of(ty);
      // nocell[k]: bytes above 32 of stretches 0 to k-1 without a cell in y.
      for (std::size_t k = 0; k < s; ++k) {
        long long d = 0, n = 0;
        const stretch& st = c.stretches[k];
        for (std::size_t i = 0; i < st.keys.size(); ++i) {
          const int b = st.keys[i] & 0xff;
          if (sx[b] != sy[b]) d += st.counts[i];
          if (b > 32 && sy[b] == sym_nocell) n += st.counts[i];
        }
        diff[k + 1] = diff[k] + d;
        nocell[k + 1] = nocell[k] + n;
      }
      for (std::size_t k = 1; k < s; ++k) {
        double left = head[x][k] - head[y][k];
        double right = tail[y][k] - tail[x][k];
        long long dl = diff[k], dr = diff[s] - diff[k];
        long long nl = nocell[k], nr = nocell[s] - nocell[k];
        double need_left =
            std::max(least_part_lead, least_part_lead_per_byte * static_cast<double>(dl));
        double need_right =
            std::max(least_part_lead, least_part_lead_per_byte * static_cast<double>(dr));
        // Part of the file, from its start or to its end, read better in
        // another table than in the best by least_part_doubt: doubt, even
        // on a few bytes and where the rest does not show the second table
        // plainly. And where the file is cut near its middle, each side
        // must hold its own evidence for the best: bytes the other table
        // reads otherwise, read better in the best. Without it, that side
        // may have been written in the other table.
        if (rows[x] == 0) {
          if ((dl > 0 && left <= -least_part_doubt) || (dr > 0 && right >= least_part_doubt))
            r.part_doubt = true;
          double at = static_cast<double>(k) / static_cast<double>(s);
          if (diff[s] > 0 && s >= 4 && at >= middle_cut && at <= 1 - middle_cut &&
              (((dl == 0 || left <= 0) && nl == 0) || ((dr == 0 || right >= 0) && nr == 0)))
            r.part_doubt = true;
        }
        if (dl < least_part_differing || dr < least_part_differing) continue;
        if (left < need_left || right < need_right) continue;
        // Two tables must read the file better than the best reads it
        // alone, by what naming the second costs: two other tables that
        // each read one part better than the other does, while the best
        // reads both parts better still, are no evidence of two tables.
        double fit = head[x][k] + tail[y][k];
        if (rows[0] == 0 && fit < head[0][k] + tail[0][k] + least_part_doubt) continue;
        // Of the readings in two parts, the one that fits best.
        if (fit > best) {
          best = fit;
          r.first_part = static_cast<int>(rows[x]);
          r.second_part = static_cast<int>(rows[y]);
          r.change_page = c.stretches[k].page;
          r.change_byte = c.stretches[k].start;
          r.change_line = c.stretches[k].line;
        }
      }
    }
  }
}

}  // namespace

ranking rank_tables(const file_counts& c, const std::vector<candidate>& tables) {
  ranking r;
  std::vector<pair_count> pairs;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      if (std::uint64_t n = c.pairs[static_cast<std::size_t>(a) * 256 + b]; n != 0)
        pairs.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), n});

  const std::vector<dense_model>& ms = models();
  std::vector<std::uint64_t> dense(static_cast<std::size_t>(scoring_symbols) * scoring_symbols);
  std::vector<std::uint32_t> symbol_pairs;
  std::vector<std::pair<std::uint32_t, double>> scored;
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
    // The pairs of bytes as pairs of symbols: bytes without a cell, and
    // bytes that share a cell, make fewer pairs to score under each model.
    symbol_pairs.clear();
    for (const pair_count& p : pairs) {
      std::size_t k = static_cast<std::size_t>(sym[p.a]) * scoring_symbols + sym[p.b];
      if (dense[k] == 0) symbol_pairs.push_back(static_cast<std::uint32_t>(k));
      dense[k] += p.n;
    }
    scored.clear();
    for (std::uint32_t k : symbol_pairs) {
      scored.push_back({k, static_cast<double>(dense[k])});
      dense[k] = 0;
    }
    double best = -HUGE_VAL;
    for (std::size_t i = 0; i < ms.size(); ++i) {
      const dense_model& m = ms[i];
      double fit = c.first >= 0 ? m.single[sym[c.first]] : 0.0;
      for (const auto& [k, n] : scored) fit += n * m.pair[k];
      g.fits.push_back(fit);
      if (fit > best) {
        best = fit;
        g.model = static_cast<int>(i);
      }
    }
    // Per cell, the byte the file uses most and the count of the others.
    std::vector<long long> most(scoring_symbols, 0), all(scoring_symbols, 0);
    for (int b = 33; b < 256; ++b) {
      if (sym[b] == sym_nocell) continue;
      most[sym[b]] = std::max(most[sym[b]], c.bytes[b]);
      all[sym[b]] += c.bytes[b];
    }
    double shared = 0;
    for (int s = 0; s < scoring_symbols; ++s)
      shared += shared_cell_bits * static_cast<double>(all[s] - most[s]);
    best += shared;
    for (double& f : g.fits) f += shared;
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
  // A table that leaves a byte above 32 of the file without a cell did not
  // write it, unless no table that gives every byte a cell reads the file
  // nearly as well: the first of those that does comes first.
  if (!r.rows.empty() && r.rows[0].lost > 0) {
    auto whole = std::find_if(r.rows.begin(), r.rows.end(), [&](const guess& g) {
      return g.lost == 0 && g.bits <= r.rows[0].bits + whole_table_bits;
    });
    if (whole != r.rows.end()) std::rotate(r.rows.begin(), whole, whole + 1);
  }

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
  const guess& top = r.rows[0];
  const candidate& first = tables[top.table];
  r.fits = top.score >= least_score;
  bool evident = r.fits && top.lost == 0;
  for (std::size_t i = 1; i < r.rows.size(); ++i) {
    long long diff = differing(c, first, tables[r.rows[i].table]);
    if (diff == 0) continue;
    if (r.rival < 0) {
      r.rival = static_cast<int>(i);
      r.margin = top.fit - r.rows[i].fit;
    }
    // A table that leaves a byte of the file without a cell did not write it.
    if (r.rows[i].lost > 0) continue;
    if ((r.rows[i].bits <= top.bits + plain_text_bits &&
         plain_text_alike(c, first, tables[r.rows[i].table])) ||
        !told_apart(c, top, r.rows[i], diff))
      r.alike.push_back(static_cast<int>(i));
  }
  // Two tables are looked for where the file reads as braille at all: half
  // of it well read makes a score of some tens.
  if (top.score >= least_score / 4) find_mixture(c, tables, ms, r);
  r.clear = evident && r.alike.empty() && r.first_part < 0 && !r.part_doubt;
  return r;
}

}  // namespace tramuta
