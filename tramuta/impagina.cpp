// SPDX-License-Identifier: LGPL-2.1-or-later
// The layout of a print file on paper.
#include "tramuta/impagina.h"

#include <CLI/CLI.hpp>
#include <string>

#include "tramuta/i18n.h"

namespace tramuta {

void add_paper_options(CLI::App& app, paper& f) {
  app.add_option("--larghezza", f.larghezza, _("celle per riga della carta (40)"))
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--righe", f.righe, _("righe per pagina della carta (25)"))
      ->type_name("N")
      ->check(CLI::PositiveNumber);
}

namespace {
constexpr unsigned char lf = 10, ff = 12, cr = 13, blank = 32;
}  // namespace

void layout_tracker::cell(state& s, unsigned char b, long long pos) const {
  ++s.col;
  s.page_open = true;
  if (b != blank) s.seen_cell = true;
  if (s.col <= s.len) return;
  s.len = s.col;
  if (s.len == f_.larghezza + 1 && s.r.first_over_byte == 0) {
    s.r.first_over_page = s.r.pages + 1;
    s.r.first_over_line = s.page_lines + 1;
    s.r.first_over_byte = pos;
  }
}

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
      if (s_.len > 0) end_line(s_);
      end_page(s_);
      break;
    default:
      cell(s_, b, pos_);
  }
}

layout layout_tracker::result() const {
  state s = s_;
  if (pending_cr_) back_to_start(s);
  if (s.len > 0) end_line(s);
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
