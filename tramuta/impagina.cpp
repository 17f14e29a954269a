// SPDX-License-Identifier: LGPL-2.1-or-later
// The layout of a print file on paper.
#include "tramuta/impagina.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/units.h"
#include "tables/source.h"
#include "tramuta/i18n.h"
#include "tramuta/options.h"

using records::output_unit;
using records::source_unit;
using tables::conversion;
using tables::end_of_data;
using tables::pass_result;
using tables::pass_status;
using tables::source_reader;
using tables::symbol_cell;
using tables::symbol_counts;

namespace tramuta {

void add_paper_options(CLI::App& app, paper& f) {
  add_number(app, "--larghezza", f.larghezza, 1, max_width, _("celle per riga della carta (40)"));
  add_number(app, "--righe", f.righe, 1, max_lines, _("righe per pagina della carta (25)"));
}

namespace {
constexpr unsigned char lf = 10, ff = 12, cr = 13, blank = 32;
}  // namespace

// Two counters follow the line: col is where the next cell goes, len the farthest column reached.
// With 30 cells, a lone carriage return and 35 more, len ends at 35, not 65, since the second run
// prints over the first.
void layout_tracker::cell(state& s, unsigned char b, long long pos) const {
  ++s.col;
  s.page_open = true;
  // Set before the early return, so that a cell printed over a blank still makes the line count as
  // not blank.
  if (b != blank) s.seen_cell = true;
  if (s.col <= s.len) return;
  s.len = s.col;
  // len passes the value larghezza + 1 once per line, at the first cell beyond the margin.
  // Positions start at 1, so a first_over_byte of 0 means that no earlier line was over.
  if (s.len == f_.larghezza + 1 && s.r.first_over_byte == 0) {
    s.r.first_over_page = s.r.pages + 1;
    s.r.first_over_line = s.page_lines + 1;
    s.r.first_over_byte = pos;
  }
}

// Books the current line into the totals and then clears it; the totals need len and seen_cell
// before they are reset.
void layout_tracker::end_line(state& s) const {
  ++s.r.lines;
  ++s.page_lines;
  s.page_open = true;
  if (s.len > s.r.longest) s.r.longest = s.len;
  if (!s.seen_cell) ++s.r.blank;
  if (s.len > f_.larghezza) ++s.r.over_width;
  s.len = 0;
  s.col = 0;
  s.seen_cell = false;
}

// len and seen_cell stay as they are, because the same line goes on.
void layout_tracker::back_to_start(state& s) const {
  s.col = 0;
  s.page_open = true;
}

void layout_tracker::end_page(state& s) const {
  ++s.r.pages;
  if (s.page_lines > s.r.most_lines) s.r.most_lines = s.page_lines;
  if (s.page_lines > f_.righe) ++s.r.pages_over;
  s.page_lines = 0;
  s.page_open = false;
}

// A carriage return can be judged only by the byte after it, so it waits in pending_cr_. Before a
// line feed it adds nothing; before anything else, a second carriage return included, it goes back
// to column 0.
void layout_tracker::add(unsigned char b, long long pos) {
  pos_ = pos;
  if (pending_cr_) {
    pending_cr_ = false;
    if (b != lf) back_to_start(s_);
  }
  switch (b) {
    case cr:
      pending_cr_ = true;
      break;
    case lf:
      end_line(s_);
      break;
    case ff:
      // After a line feed len is 0, so "ab", LF, FF counts one line, as "ab", FF does.
      if (s_.len > 0) end_line(s_);
      end_page(s_);
      break;
    default:
      cell(s_, b, pos_);
  }
}

layout layout_tracker::result() const {
  // Works on a copy, so the open line and page can be closed for the report while add may still go
  // on with the file.
  state s = s_;
  if (pending_cr_) back_to_start(s);
  if (s.len > 0) end_line(s);
  // Nothing after the last form feed leaves the page closed, so no empty page is added; an empty
  // file has 0 pages.
  if (s.page_open) end_page(s);
  return s.r;
}

void write_layout(const layout& r, const paper& f, std::string_view prefix, std::ostream& out) {
  const std::string w = std::to_string(f.larghezza), h = std::to_string(f.righe);
  out << prefix << format(_("pagine: %1 (divise dai salti pagina)"), r.pages) << "\n";
  out << prefix
      << format(_("righe: %1, al più %2 in una pagina; pagine con più di %3 righe: %4"), r.lines,
                r.most_lines, h, r.pages_over)
      << "\n";
  out << prefix
      << format(_("celle per riga: al più %1; righe più lunghe di %2: %3"), r.longest, w,
                r.over_width)
      << "\n";
  out << prefix << format(_("righe vuote: %1"), r.blank) << "\n";
  out << prefix << format(_("prima riga più lunga di %1: "), w);
  if (r.first_over_byte == 0)
    out << _("nessuna") << "\n";
  else
    out << format(_("pagina %1, riga %2, oltre il margine dal byte %3"), r.first_over_page,
                  r.first_over_line, r.first_over_byte)
        << "\n";
}

}  // namespace tramuta

// ---- Fitting ----------------------------------------------------------------

namespace tramuta {

namespace {

// Writes the fitted lines: the bytes of each symbol through the conversion,
// in runs to the block writer.
class fitter {
 public:
  // A margin as wide as the paper still leaves one cell per line. With a width of 0, overflow
  // would write an empty line for each cell and never shorten line_.
  fitter(const conversion& c, const adattamento& a, adattato& r)
      : c_(c), a_(a), r_(r), width_(std::max(1LL, a.carta.larghezza - a.margine)) {}

  // False when the symbol refuses the file.
  bool take(int s) {
    if (pending_cr_) {
      pending_cr_ = false;
      // The carriage return has already ended the line, so the line feed of the pair must not end
      // another.
      if (s == lf) return true;  // CR LF: the line ended at the CR
    }
    switch (s) {
      case cr:
        pending_cr_ = true;
        [[fallthrough]];
      case lf:
        end_source_line();
        return ok_;
      case ff:
        if (!line_.empty()) end_source_line();
        end_page();
        src_page_open_ = false;
        ++r_.pages_before;
        src_line_ = 1;
        return ok_;
      default:
        // The first byte of out[s] is the length of the converted symbol, so 0 means there is
        // nothing to write for it. fit_pass repeats this test to tell a refusal from a failed
        // write, which also returns false.
        if (c_.refuses[s] || c_.out[s][0] == 0) return false;
        src_page_open_ = true;
        line_.push_back(s);
        // Checked after each cell, so line_ never holds more than width_ cells between calls.
        if (static_cast<long long>(line_.size()) > width_) overflow();
        return ok_;
    }
  }

  // Call once, after the last symbol: it writes the line still held, closes both page counts and
  // empties the buffer. A page already ended by a form feed gets no second one.
  void finish() {
    if (!line_.empty()) end_source_line();
    if (src_page_open_) ++r_.pages_before;
    if (page_open_ || page_lines_ > 0) {
      ++r_.pages_after;
      if (a_.salto_finale) put(ff);
    }
    flush();
  }

  long long written() const { return written_ + static_cast<long long>(used_); }

 private:
  static constexpr int lf = 10, ff = 12, cr = 13;

  bool blank(int s) const { return s == 32 || s == symbol_cell; }

  // The line holds one cell more than the width: it breaks.
  void overflow() {
    std::size_t w = static_cast<std::size_t>(width_);
    // The search starts at the cell just past the width, since a blank there lets a full line
    // through. With width 5, "abcde " writes "abcde", and "ab cde" writes "ab" and keeps "cde".
    std::size_t k = w;
    while (k > 0 && !blank(line_[k])) --k;
    // A blank in the first cell does not count, as breaking there would write an empty line; the
    // line is cut instead.
    if (k > 0) {
      ++r_.broken;
      write_line(0, k);
      line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    } else {
      ++r_.cut;
      // r_.cut counts every cut, while the list of places stops at cuts_kept.
      if (r_.cuts.size() < adattato::cuts_kept)
        r_.cuts.emplace_back(r_.pages_before + 1, src_line_);
      write_line(0, w);
      line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(w));
    }
  }

  void end_source_line() {
    src_page_open_ = true;
    write_line(0, line_.size());
    line_.clear();
    ++src_line_;
  }

  void write_line(std::size_t from, std::size_t to) {
    // A full page is closed only when one more line comes, so exactly righe lines followed by a
    // form feed in the source do not produce an extra empty page.
    if (page_lines_ == a_.carta.righe) end_page();
    page_open_ = true;
    if (to > from)
      for (long long i = 0; i < a_.margine; ++i) put(32);
    for (std::size_t i = from; i < to; ++i) put(line_[i]);
    if (!a_.solo_lf) put(cr);
    put(lf);
    ++page_lines_;
  }

  void end_page() {
    put(ff);
    ++r_.pages_after;
    page_lines_ = 0;
    page_open_ = false;
  }

  void put(int s) {
    const unsigned char* o = c_.out[s];
    for (int k = 1; k <= o[0]; ++k) buf_[used_++] = o[k];
    // Leaves at least four free bytes for the next call, which relies on no symbol converting to
    // more than four.
    if (used_ > sizeof buf_ - 4) flush();
  }
  void flush() {
    scrifile_run(output_unit, buf_, used_);
    written_ += static_cast<long long>(used_);
    used_ = 0;
    // The failure is remembered in ok_, and take reports it to fit_pass to stop the reading.
    if (unit_at(output_unit).failed) ok_ = false;
  }

  const conversion& c_;
  const adattamento& a_;
  adattato& r_;
  const long long width_;
  // Symbols of the source line not yet written; after a break, only what is left of it.
  std::vector<int> line_;
  bool pending_cr_ = false, page_open_ = false, src_page_open_ = false, ok_ = true;
  // page_lines_ counts lines of the page being written, src_line_ the line in the source page; a
  // broken line raises the first but not the second.
  long long page_lines_ = 0, src_line_ = 1;
  unsigned char buf_[1 << 15];
  std::size_t used_ = 0;
  long long written_ = 0;
};

}  // namespace

namespace {

// The pass itself, once open_pass has connected the source and the output.
pass_result fit_pass(const conversion& c, const adattamento& a, symbol_counts& n, adattato& r,
                     pass_result p) {
  // On the heap because the object carries a 32768-byte buffer.
  auto f = std::make_unique<fitter>(c, a, r);
  source_reader in(source_unit, c.from_unicode);
  // Stays true when writing fails: the pass then still goes through finish and close_output, and
  // only a refused symbol discards the output.
  bool whole = true;
  for (int s; (s = in.next()) != end_of_data;) {
    ++n.seen[s];
    if (!f->take(s)) {
      if (c.refuses[s] || c.out[s][0] == 0) {
        whole = false;
        p.where = in.where();
      }
      break;
    }
  }
  (void)close_unit(source_unit);
  if (!whole) {
    discard_unit(output_unit);
    p.status = pass_status::refused;
    return p;
  }
  f->finish();
  // Read after finish, which may still add lines and a form feed.
  p.bytes = f->written();
  (void)close_output(p);
  return p;
}

}  // namespace

pass_result fit_file(std::string_view source, std::string_view output, const conversion& c,
                     const adattamento& a, symbol_counts& n, adattato& r) {
  // Cleared before opening, so a pass that cannot start does not leave the counts of an earlier
  // file.
  n = symbol_counts{};
  r = adattato{};
  pass_result p;
  if (!open_pass(source, output, p)) return p;
  return fit_pass(c, a, n, r, p);
}

pass_result fit_file(std::FILE* source, std::string_view source_os, std::string_view output,
                     const conversion& c, const adattamento& a, symbol_counts& n, adattato& r) {
  n = symbol_counts{};
  r = adattato{};
  pass_result p;
  if (!open_pass(source, source_os, output, p)) return p;
  return fit_pass(c, a, n, r, p);
}

}  // namespace tramuta
