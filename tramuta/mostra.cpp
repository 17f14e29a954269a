// tramuta mostra: a print file's cells as Unicode braille.
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/units.h"
#include "tables/cells.h"
#include "tables/source.h"
#include "tramuta/common.h"
#include "tramuta/sides.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

constexpr int source_unit = 1;
constexpr std::int32_t line_feed = 10;
constexpr std::int32_t form_feed = 12;
constexpr std::int32_t carriage_return = 13;

// The marks for what has no cell; the legend explains them.
constexpr const char* no_cell_mark = "\u25a1";   // □
constexpr const char* bad_code_mark = "\u25c7";  // ◇
constexpr const char* no_char_mark = "\u00b7";   // ·

void put_utf8(std::string& s, unsigned cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

struct legend {
  std::map<int, long long> no_cell;   // byte -> times
  std::map<int, long long> bad_code;  // byte -> times
};

// The mark of a symbol of the source (a byte of a print file, a character of
// a Unicode braille file).
std::string cell(int b, const codes& kod, legend& l) {
  std::string s;
  if (b == ' ') {
    put_utf8(s, 0x2800);
    return s;
  }
  if (b >= symbol_cell && b < symbol_other) {
    put_utf8(s, braille_first + static_cast<unsigned>(b - symbol_cell));
    return s;
  }
  std::int32_t d = b >= 33 && b <= 255 ? kod[b] : 0;
  if (d == 0) {
    ++l.no_cell[b];
    return no_cell_mark;
  }
  int bits = cell_of_dots(d);
  if (bits < 0) {
    ++l.bad_code[b];
    return bad_code_mark;
  }
  put_utf8(s, 0x2800 + static_cast<unsigned>(bits));
  return s;
}

// The byte as a character: ASCII as it is, 160 to 255 as Latin-1.
std::string character(int b) {
  std::string s;
  if ((b >= 32 && b <= 126) || b >= 160) {
    put_utf8(s, static_cast<unsigned>(b));
    return s;
  }
  return no_char_mark;
}

std::string byte_list(const std::map<int, long long>& m) {
  std::string s;
  for (const auto& [b, n] : m) {
    s += s.empty() ? "" : ", ";
    s += b == symbol_other     ? "caratteri non braille"
         : b == symbol_invalid ? "sequenze non UTF-8"
                               : std::to_string(b);
    s += " (" + times_text(n) + ")";
  }
  return s;
}

}  // namespace

const char* const mostra_help =
    "Esempi:\n"
    "  tramuta mostra -t brf.cod --affianca inglese.brf\n"
    "  tramuta mostra -t unicode dante-cnv.txt\n"
    "\n"
    "Stato di uscita: 0 mostrato; 2 uso errato, la tabella o un file che non si può leggere.\n";

runner setup_mostra(CLI::App& app) {
  auto o = std::make_shared<mostra_opts>();
  app.add_option("-t,--tabella", o->tabella, "tabella dei codici dei file, o unicode")
      ->type_name("TABELLA.cod")
      ->required();
  app.add_flag("--affianca", o->affianca, "mostra accanto a ogni riga i byte come caratteri");
  app.add_option("FILE", o->files, "file da mostrare")->type_name("")->required();
  return [o](messages& m) { return mostra(*o, m); };
}

int mostra(const mostra_opts& o, messages& m) {
  table t;
  if (!load_side_or_say(m, o.tabella, t)) return 2;
  const codes& kod = t.kod;
  if (t.unicode && o.affianca) {
    m.error("", "--affianca non vale con la tabella unicode: non ci sono byte da mostrare");
    return 2;
  }
  const std::string file = o.files.front();
  input_file in(m, file);
  if (!in.ok()) return 2;
  if (open_read(source_unit, in.path(), kind::block) != io::ok) {
    m.error(file, "impossibile leggere il file");
    return 2;
  }
  std::ostream& out = m.out();
  filereset(source_unit);
  std::vector<int> data;  // the symbols of the source
  source_reader r(source_unit, t.unicode);
  for (int s; (s = r.next()) != end_of_data;) data.push_back(s);
  (void)close_unit(source_unit);

  // Lines as the line feeds split the data; a carriage return right before a
  // line feed is part of the line end. A form feed ends its line and a page.
  struct line {
    std::vector<int> bytes;
    bool page_end = false;
  };
  std::vector<line> lines(1);
  for (std::size_t i = 0; i < data.size(); ++i) {
    int b = data[i];
    if (b == line_feed) {
      lines.emplace_back();
    } else if (b == carriage_return && i + 1 < data.size() && data[i + 1] == line_feed) {
      continue;
    } else if (b == form_feed) {
      lines.back().page_end = true;
      lines.emplace_back();
    } else {
      lines.back().bytes.push_back(b);
    }
  }
  if (lines.back().bytes.empty() && !lines.back().page_end) lines.pop_back();

  std::size_t width = 0;
  for (const line& l : lines) width = std::max(width, l.bytes.size());
  legend lg;
  int page = 1;
  for (const line& l : lines) {
    if (!l.bytes.empty() || !l.page_end) {
      std::string s;
      for (int b : l.bytes) s += cell(b, kod, lg);
      if (o.affianca && !l.bytes.empty()) {
        s.append(width - l.bytes.size(), ' ');
        s += "  ";
        for (int b : l.bytes) s += character(b);
      }
      out << s << "\n";
    }
    if (l.page_end) out << "\u2500\u2500 fine della pagina " << page++ << " \u2500\u2500\n";
  }

  out << "\nlegenda:\n";
  out << "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un bit per "
         "punto)\n";
  out << "  " << no_cell_mark
      << (t.unicode ? " senza cella in unicode: " : " byte senza cella in " + o.tabella + ": ")
      << (lg.no_cell.empty() ? "nessuno" : byte_list(lg.no_cell)) << "\n";
  if (!lg.bad_code.empty())
    out << "  " << bad_code_mark
        << " codice dei punti con cifre fuori da 1 a 8: " << byte_list(lg.bad_code) << "\n";
  if (o.affianca) out << "  " << no_char_mark << " byte senza carattere da mostrare\n";
  return 0;
}

}  // namespace tramuta
