// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta mostra: a print file's cells as Unicode braille.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/platform.h"
#include "records/units.h"
#include "tables/cells.h"
#include "tables/source.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/pef_side.h"
#include "tramuta/table_pair.h"
#include "tramuta/tramuta.h"

using records::carriage_return;
using records::form_feed;
using records::io;
using records::kind;
using records::line_feed;
using records::source_unit;
using records::tab;
using tables::braille_first;
using tables::cell_of_dots;
using tables::codes;
using tables::end_of_data;
using tables::is_pef_name;
using tables::put_utf8;
using tables::source_reader;
using tables::symbol_cell;
using tables::symbol_invalid;
using tables::symbol_other;
using tables::table;

namespace tramuta {

const char* const mostra_help =
    N_("Ogni cella è U+2800 più un bit per punto. Gli a capo, i salti pagina, le tabulazioni e i\n"
       "byte 0 sono impaginazione, non celle. Con --affianca le righe più lunghe di 80 byte vanno\n"
       "a capo ogni 80.\n"
       "\n"
       "Esempi:\n"
       "  tramuta mostra -t brf.cod --affianca inglese.brf\n"
       "  tramuta mostra -t unicode dante-cnv.txt\n"
       "  tramuta converti -d brf.cod -a italiano.cod - -o - < dante.brf | tramuta mostra -t "
       "italiano.cod --senza-legenda -\n"
       "\n"
       "Stato di uscita: 0 mostrato; 1 lo standard output non si può scrivere; 2 uso errato, la\n"
       "tabella o un file che non si può leggere.\n");

runner setup_mostra(CLI::App& app) {
  auto o = std::make_shared<mostra_opts>();
  app.add_option("-t,--tabella", o->tabella, _("tabella dei codici dei file, o unicode"))
      ->type_name("TABELLA.cod")
      ->required();
  app.add_flag("--affianca", o->affianca, _("mostra accanto a ogni riga i byte come caratteri"));
  app.add_flag("--senza-legenda", o->senza_legenda, _("solo le celle, senza la legenda"));
  app.add_option("FILE", o->files, _("file da mostrare (- o nessuno: lo standard input)"))
      ->type_name("");
  return [o](messages& m) { return mostra(*o, m); };
}

namespace {

constexpr int tab_stop = 8;
// Beside the characters, a line shows at most this many bytes per row, so
// that the padding stays bounded whatever the lines.
constexpr std::size_t row_bytes = 80;
// Output is handed on in pieces of about this size.
constexpr std::size_t flush_at = 1 << 16;

// The marks for what has no cell; the legend explains them.
constexpr const char* no_cell_mark = "\u25a1";   // □
constexpr const char* bad_code_mark = "\u25c7";  // ◇
constexpr const char* no_char_mark = "\u00b7";   // ·

struct legend {
  std::map<int, long long> no_cell;   // byte -> times
  std::map<int, long long> bad_code;  // byte -> times
  bool layout = false;                // a tab, a lone CR or a byte 0 was met
};

// The mark of a symbol of the source: a byte of a print file, or a
// character of a Unicode braille file.
void cell(std::string& s, int b, const codes& kod, legend& l) {
  if (b == ' ') {
    put_utf8(s, 0x2800);
    return;
  }
  if (b >= symbol_cell && b < symbol_other) {
    put_utf8(s, braille_first + static_cast<unsigned>(b - symbol_cell));
    return;
  }
  std::int32_t d = b >= 33 && b <= 255 ? kod[b] : 0;
  if (d == 0) {
    ++l.no_cell[b];
    s += no_cell_mark;
    return;
  }
  int bits = cell_of_dots(d);
  if (bits < 0) {
    ++l.bad_code[b];
    s += bad_code_mark;
    return;
  }
  put_utf8(s, 0x2800 + static_cast<unsigned>(bits));
}

// The byte as a character: ASCII as it is, 160 to 255 as Latin-1.
void character(std::string& s, int b) {
  if ((b >= 32 && b <= 126) || b >= 160)
    put_utf8(s, static_cast<unsigned>(b));
  else
    s += no_char_mark;
}

std::string byte_list(const std::map<int, long long>& m) {
  std::string s;
  for (const auto& [b, n] : m) {
    s += s.empty() ? "" : ", ";
    s += b == symbol_other     ? _("caratteri non braille")
         : b == symbol_invalid ? _("sequenze non UTF-8")
                               : std::to_string(b);
    s += " (" + times_text(n) + ")";
  }
  return s;
}

// What the walk over a file meets.
enum class what {
  byte,      // a byte shown as a cell
  blank,     // layout shown as a blank: a byte 0, or a column a tab moves over
  line_end,  // a line feed (a CR before it included), or a lone CR
  page_end,  // a form feed: the end of its line and of a page
};

// Reads the file through the block reader, as the source of a conversion
// reads it (bytes, or the characters of a Unicode file), and calls f(what,
// symbol) for each thing met, in order. layout is set when a tab, a lone CR
// or a byte 0 is met.
template <typename F>
bool walk(const source_file& file, bool unicode, bool& layout, F&& f) {
  std::FILE* s = file.stream();
  if (s == nullptr || open_read(source_unit, s, file.os(), kind::block) != io::ok) return false;
  filereset(source_unit);
  std::size_t col = 0;
  bool cr = false;
  source_reader r(source_unit, unicode);
  for (int b; (b = r.next()) != end_of_data;) {
    if (cr) {
      cr = false;
      f(what::line_end, carriage_return);
      col = 0;
      if (b == line_feed) continue;
      layout = true;
    }
    if (b == line_feed) {
      f(what::line_end, b);
      col = 0;
    } else if (b == carriage_return) {
      cr = true;
    } else if (b == form_feed) {
      f(what::page_end, b);
      col = 0;
    } else if (b == tab) {
      layout = true;
      do {
        f(what::blank, b);
      } while (++col % tab_stop != 0);
    } else if (b == 0) {
      layout = true;
      f(what::blank, b);
      ++col;
    } else {
      f(what::byte, b);
      ++col;
    }
  }
  if (cr) {
    layout = true;
    f(what::line_end, carriage_return);
  }
  (void)close_unit(source_unit);
  return true;
}

// What became of one file.
enum class shown { ok, unreadable, unwritten };

// Shows one file: nothing is shown of a file that cannot be read.
shown show(const source_file& path, const mostra_opts& o, const table& t, messages& m) {
  const codes& kod = t.kod;
  legend lg;
  // Beside the characters, every row is padded to the widest row.
  std::size_t width = 0;
  if (o.affianca) {
    std::size_t n = 0;
    bool unused = false;
    const bool read = walk(path, t.unicode, unused, [&](what w, int) {
      if (w == what::byte || w == what::blank) {
        n = n == row_bytes ? 1 : n + 1;
        width = std::max(width, n);
      } else {
        n = 0;
      }
    });
    if (!read) return shown::unreadable;
  }
  std::ostream& out = m.out();
  std::string text, cells, chars;
  std::size_t in_row = 0;  // bytes in the row being made
  bool content = false;    // the line has something to show
  int page = 1;
  auto end_row = [&] {
    if (o.affianca) {
      text += cells;
      text.append(width - in_row, ' ');
      text += "  ";
      text += chars;
      cells.clear();
      chars.clear();
    }
    text += "\n";
    in_row = 0;
  };
  bool ok = walk(path, t.unicode, lg.layout, [&](what w, int b) {
    if (w == what::byte || w == what::blank) {
      if (o.affianca && in_row == row_bytes) end_row();
      std::string& s = o.affianca ? cells : text;
      if (w == what::blank)
        s += ' ';
      else
        cell(s, b, kod, lg);
      if (o.affianca) {
        if (b == tab)
          chars += ' ';
        else
          character(chars, b);
      }
      ++in_row;
      content = true;
    } else if (w == what::line_end) {
      if (content || !o.affianca) end_row();
      if (!content && o.affianca) text += "\n";
      content = false;
    } else {
      if (content) end_row();
      content = false;
      in_row = 0;
      text += "\u2500\u2500 " + format(_("fine della pagina %1"), page++) + " \u2500\u2500\n";
    }
    if (text.size() >= flush_at) {
      out << text;
      text.clear();
    }
  });
  if (!ok) return shown::unreadable;
  if (content) end_row();
  out << text;
  if (!o.senza_legenda) {
    out << "\n" << _("legenda:") << "\n";
    out << "  "
        << _("\u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un bit "
             "per punto)")
        << "\n";
    out << "  " << no_cell_mark
        << (t.unicode ? std::string(_(" senza cella in unicode: "))
                      : format(_(" byte senza cella in %1: "), shown_name(o.tabella)))
        << (lg.no_cell.empty() ? _("nessuno") : byte_list(lg.no_cell)) << "\n";
    if (!lg.bad_code.empty())
      out << "  " << bad_code_mark << _(" codice dei punti con cifre fuori da 1 a 8: ")
          << byte_list(lg.bad_code) << "\n";
    if (lg.layout)
      out << "  "
          << _("impaginazione: un CR da solo va a capo, una tabulazione porta alla colonna "
               "multipla di 8, un byte 0 è uno spazio")
          << "\n";
    if (o.affianca) out << "  " << no_char_mark << _(" byte senza carattere da mostrare") << "\n";
  }
  return out ? shown::ok : shown::unwritten;
}

}  // namespace

int mostra(const mostra_opts& o, messages& m) {
  table t;
  if (!load_side_or_say(m, o.tabella, t)) return 2;
  if (t.unicode && o.affianca) {
    m.error("", _("--affianca non vale con la tabella unicode: non ci sono byte da mostrare"));
    return 2;
  }
  int status = 0;
  bool first = true;
  // No file: standard input, as a filter.
  const std::vector<std::string> files =
      o.files.empty() ? std::vector<std::string>{std::string(stdio_name)} : o.files;
  for (const std::string& file : files) {
    input_file in(m, file);
    if (!in.ok()) {
      status = 2;
      continue;
    }
    // A PEF shows as the Unicode braille it holds.
    std::unique_ptr<pef_input> pef;
    if (is_pef_name(o.tabella)) {
      pef = std::make_unique<pef_input>(m, file, in);
      if (!pef->ok()) {
        status = 2;
        continue;
      }
    }
    // What cannot be read is told without a heading.
    if (!pef && !in.opened()) {
      m.error(file, _("impossibile leggere il file"));
      status = 2;
      continue;
    }
    if (files.size() > 1) m.out() << (first ? "" : "\n") << "==> " << shown_name(file) << " <==\n";
    first = false;
    const shown s = show(source_file{in, pef ? &pef->path() : nullptr}, o, t, m);
    if (s == shown::unwritten) return 1;
    if (s == shown::unreadable) {
      m.error(file, _("impossibile leggere il file"));
      status = 2;
    }
  }
  return status;
}

}  // namespace tramuta
