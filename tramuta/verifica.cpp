// tramuta verifica: checks code tables without converting anything.
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tramuta/common.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

constexpr int table_unit = 1;
constexpr std::int32_t line_feed = 10;

// One line of a code table as the loader reads it.
struct code_line {
  std::int32_t number;  // counted as the loader counts, header line 1
  std::int32_t n, d, last;
};

// What reading a table line by line, as the loader does, has found.
struct scan {
  std::vector<code_line> lines;  // the accepted lines
  bool irregular = false;
  code_line bad{};            // irregular: the line that stops the loading
  code_line final{};          // the call that met the end of the data
  long long end_at = 0;       // the position of the byte 26 that ended the data
  bool data_goes_on = false;  // the reader had more data after that byte
  bool header_cut = false;    // no line feed within the header's 80 bytes
};

bool accepted(std::int32_t n, std::int32_t d) { return n == 32 || (n != 0 && d != 0); }

// Reads the table on unit 1 the way load_table does, keeping each line.
scan scan_table(const std::string& name, long long size) {
  scan s;
  if (open_read(table_unit, name, kind::block) != io::ok) return s;
  filereset(table_unit);
  bool lf = false;
  for (int i = 0; i < max_code_line && !lf; ++i) lf = karfile(table_unit) == line_feed;
  s.header_cut = !lf && size > max_code_line;
  for (std::int32_t number = 2;; ++number) {
    code_line l{number, 0, 0, 0};
    leggicod(table_unit, l.n, l.d, l.last);
    if (l.last == end_marker) {
      s.final = l;
      s.end_at = static_cast<long long>(blocks.reader().nr[table_unit] - 1) * record_length +
                 blocks.reader().np[table_unit];
      // After its data the reader returns 26 for good; anything else means
      // that a byte 26 inside the file stopped the loading.
      for (long long k = s.end_at; k < size && !s.data_goes_on; ++k)
        s.data_goes_on = karfile(table_unit) != end_marker;
      break;
    }
    if (!accepted(l.n, l.d)) {
      s.irregular = true;
      s.bad = l;
      break;
    }
    s.lines.push_back(l);
  }
  (void)close_unit(table_unit);
  return s;
}

// The header's number and title, read as the table list reads them.
struct header {
  io status = io::error;
  std::int32_t number = 0;
  field<128> title;
  bool title_on_first_line = true;
};

header read_header(const std::string& name) {
  header h;
  if (open_read(table_unit, name, kind::text) != io::ok) return h;
  std::string first;
  bool eol = false;
  if (read_line(table_unit, first, eol) == io::ok) {
    // Past the blanks, a sign and the digits of the number, is there more?
    std::size_t i = first.find_first_not_of(" \t");
    if (i != std::string::npos && (first[i] == '+' || first[i] == '-')) ++i;
    while (i < first.size() && first[i] >= '0' && first[i] <= '9') ++i;
    std::size_t rest = i < first.size() ? first.find_first_not_of(" \t\r", i) : std::string::npos;
    h.title_on_first_line = rest != std::string::npos;
  }
  (void)close_unit(table_unit);
  if (open_read(table_unit, name, kind::text) != io::ok) return h;
  h.status = read_free(table_unit, {target(h.number), target(h.title)});
  (void)close_unit(table_unit);
  return h;
}

std::string list_of(const std::vector<int>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s;
}

// Checks one table; returns the numbers of errors and warnings through e, w.
void check(const std::string& name, bool severo, messages& m, int& e, int& w) {
  e = w = 0;
  std::ostream& out = m.out();
  auto error = [&](const std::string& text) {
    out << name << ": errore: " << text << "\n";
    ++e;
  };
  auto warning = [&](const std::string& text) {
    if (severo) {
      error(text);
      return;
    }
    out << name << ": avviso: " << text << "\n";
    ++w;
  };

  presence p = look_at(name);
  if (p != presence::file) {
    error(why_not(p));
    return;
  }
  codes kod = {};
  load_result r = load_table(name, kod);
  if (r.status == load_status::cannot_open) {
    error("impossibile leggere il file");
    return;
  }

  header h = read_header(name);
  if (h.status == io::ok) {
    field<32> shown(h.title.view());
    out << name << ": intestazione: numero " << h.number << ", titolo \"" << shown.trimmed()
        << "\"\n";
    if (!h.title_on_first_line)
      warning("la riga 1 ha solo il numero: il titolo viene dalla riga seguente");
    if (h.title.sig() > 32) warning("titolo più lungo di 32 caratteri: l'elenco ne mostra 32");
  } else if (h.status == io::end) {
    warning(
        "intestazione incompleta: il file finisce prima del numero e del titolo (l'elenco "
        "mostra un titolo vuoto)");
  } else {
    warning(
        "intestazione illeggibile: non comincia con un numero intero (l'elenco mostra un "
        "titolo vuoto)");
  }

  scan s = scan_table(name, file_size(name));
  if (s.header_cut)
    warning("riga 1: più di " + std::to_string(max_code_line - 1) +
            " byte prima dell'a capo: il resto conta come riga 2");
  std::map<int, code_line> seen;  // byte code -> its latest line
  for (const code_line& l : s.lines) {
    if (l.last != line_feed)
      warning("riga " + std::to_string(l.number) + ": più di " + std::to_string(max_code_line - 1) +
              " byte prima dell'a capo: il resto conta come riga a sé");
    if (l.n < 33 || l.n > 255) {
      warning("riga " + std::to_string(l.number) + ": il byte " + std::to_string(l.n) +
              " è fuori da 33..255: la riga non assegna niente" +
              (l.n <= 32 ? " (i byte da 1 a 32 restano sempre invariati)" : ""));
      continue;
    }
    auto it = seen.find(l.n);
    if (it != seen.end())
      warning("riga " + std::to_string(l.number) + ": il byte " + std::to_string(l.n) +
              " è già alla riga " + std::to_string(it->second.number) + ": vale l'ultima (punti " +
              std::to_string(l.d) + " invece di " + std::to_string(it->second.d) + ")");
    seen[l.n] = l;
  }

  if (r.status == load_status::irregular) {
    std::string what = s.bad.n == 0 ? "nessun numero" : "manca il codice dei punti (o è 0)";
    error("riga " + std::to_string(r.line) + ": formato irregolare: " + what);
  } else if (s.data_goes_on) {
    long long rest = file_size(name) - s.end_at + 1;
    warning("riga " + std::to_string(s.final.number) +
            ": un byte 26 chiude i dati: " + bytes_text(rest) + " del file restano fuori");
  } else if (s.final.n != 0) {
    warning("riga " + std::to_string(s.final.number) +
            ": l'ultima riga non finisce con un a capo e viene scartata (byte " +
            std::to_string(s.final.n) + ", punti " + std::to_string(s.final.d) + ")");
  }

  if (r.status == load_status::ok) {
    std::map<std::int32_t, std::vector<int>> by_cell;
    int stored = 0;
    for (int b = 33; b <= 255; ++b) {
      if (kod[b] == 0) continue;
      by_cell[kod[b]].push_back(b);
      ++stored;
    }
    for (const auto& [d, bytes] : by_cell) {
      if (bytes.size() < 2) continue;
      warning("i byte " + list_of(bytes) + " hanno gli stessi punti " + std::to_string(d) +
              ": una conversione verso questa tabella scrive " + std::to_string(bytes.back()));
    }
    if (stored == 0) warning("nessun byte ha un codice dei punti: la tabella è vuota");
    out << name << ": " << stored << " byte con il loro codice dei punti\n";
  }
}

}  // namespace

const char* const verifica_help =
    "Esempi:\n"
    "  tramuta verifica brf.cod italiano.cod\n"
    "  tramuta verifica --severo *.cod\n"
    "\n"
    "Stato di uscita: 0 in regola; 1 errori (o avvisi, con --severo); 2 uso errato o una\n"
    "tabella che non si può leggere.\n";

runner setup_verifica(CLI::App& app) {
  auto o = std::make_shared<verifica_opts>();
  app.add_flag("-s,--severo", o->severo, "tratta gli avvisi come errori");
  app.add_option("TABELLA.cod", o->tables, "tabelle da controllare")->type_name("");
  return [o](messages& m) { return verifica(*o, m); };
}

int verifica(const verifica_opts& o, messages& m) {
  if (o.tables.empty()) {
    m.error("", "nessuna tabella da verificare");
    return 2;
  }
  std::ostream& out = m.out();
  bool bad = false, unreadable = false;
  for (const std::string& t : o.tables) {
    if (presence p = look_at(t); p != presence::file) {
      m.error(t, why_not(p));
      unreadable = true;
      continue;
    }
    int e = 0, w = 0;
    check(t, o.severo, m, e, w);
    out << t << ": ";
    if (e > 0) {
      out << (e == 1 ? "1 errore" : std::to_string(e) + " errori");
      if (w > 0) out << ", ";
    }
    if (w > 0) out << (w == 1 ? "1 avviso" : std::to_string(w) + " avvisi");
    if (e == 0 && w == 0) out << "in regola";
    out << "\n";
    if (e > 0) bad = true;
  }
  return unreadable ? 2 : bad ? 1 : 0;
}

}  // namespace tramuta
