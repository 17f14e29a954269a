// tramuta analizza: what a conversion keeps and loses, before it is made.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "records/blockfile.h"
#include "records/platform.h"
#include "records/units.h"
#include "tables/convert.h"
#include "tramuta/common.h"
#include "tramuta/impagina.h"
#include "tramuta/tramuta.h"

namespace tramuta {

const char* const analizza_help =
    "Le posizioni contano i byte del file da 1, con riga e colonna (gli a capo) e pagina (i\n"
    "salti pagina). \"reversibile\" converte il file in una cartella temporanea e lo riporta\n"
    "indietro: \"per le celle\" quando tornano byte diversi con le stesse celle.\n"
    "\n"
    "Esempi:\n"
    "  tramuta analizza -d italiano.cod -a brf.cod dante-it.bra\n"
    "  tramuta analizza -d brf.cod -a italiano.cod *.brf\n"
    "\n"
    "Stato di uscita: 0 nessuna perdita; 1 una conversione con perdite (o, con --severo, un\n"
    "file che non sta sulla carta); 2 uso errato, una tabella o un file che non si può leggere.\n";

runner setup_analizza(CLI::App& app) {
  auto o = std::make_shared<analizza_opts>();
  app.add_option("-d,--da", o->da, "tabella dei codici dei file")
      ->type_name("TABELLA.cod")
      ->required();
  app.add_option("-a,--a", o->a, "tabella dei codici voluta")->type_name("TABELLA.cod")->required();
  app.add_option("--larghezza", o->carta.larghezza, "celle per riga della carta (40)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--righe", o->carta.righe, "righe per pagina della carta (25)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_flag("--severo", o->severo, "esce con 1 anche quando il file non sta sulla carta");
  app.add_option("FILE", o->files, "file da analizzare (- lo standard input)")
      ->type_name("")
      ->required();
  return [o](messages& m) { return analizza(*o, m); };
}

namespace {

constexpr int source_unit = 1;
constexpr std::size_t positions_shown = 5;
constexpr int line_feed = 10;
constexpr int form_feed = 12;

// Where a byte stands: its offset from 1, its line and column (line feeds
// end lines), and its page (form feeds end pages).
struct place {
  long long offset = 0, line = 1, column = 0, page = 1;
};

std::string where(const place& p) {
  return std::to_string(p.offset) + " (riga " + std::to_string(p.line) + ", colonna " +
         std::to_string(p.column) + ", pagina " + std::to_string(p.page) + ")";
}

// Follows the places of the bytes of a file, one byte after another.
struct walker {
  place at;
  void step() {
    ++at.offset;
    ++at.column;
  }
  void after(int b) {
    if (b == line_feed) {
      ++at.line;
      at.column = 0;
    } else if (b == form_feed) {
      ++at.page;
    }
  }
};

// The bytes of one value that a conversion turns into 0.
struct lost_value {
  long long count = 0;
  std::vector<place> first;  // its first occurrences
};

struct tally {
  long long unchanged = 0;  // 0 to 32
  long long converted = 0;
  lost_value no_cell[256];    // the source table gives no dot code
  lost_value no_target[256];  // the target table lacks the dot code
  long long data = 0;         // bytes before the end of the data
  bool stopped = false;       // a byte 26 inside the file ended the data
  place end;                  // stopped: where that byte 26 stands
};

void note(lost_value& v, const place& p) {
  if (v.first.size() < positions_shown) v.first.push_back(p);
  ++v.count;
}

// Reads the file through the block reader, as the conversion pass does.
bool count(const std::string& name, const codes& kod1, const codes& kod, long long size, tally& t,
           impagina& pages) {
  if (open_read(source_unit, name, kind::block) != io::ok) return false;
  filereset(source_unit);
  walker w;
  for (;;) {
    std::int32_t b = karfile(source_unit);
    w.step();
    if (b == end_marker) break;
    pages.add(static_cast<unsigned char>(b));
    ++t.data;
    if (b <= 32) {
      ++t.unchanged;
    } else if (kod1[b] == 0) {
      note(t.no_cell[b], w.at);
    } else if (kod[b] == 0) {
      note(t.no_target[b], w.at);
    } else {
      ++t.converted;
    }
    w.after(b);
  }
  t.end = w.at;
  // After its data the reader returns 26 for good; anything else means that
  // the byte 26 met was one inside the file.
  for (long long k = t.data + 1; k < size && !t.stopped; ++k)
    t.stopped = karfile(source_unit) != end_marker;
  (void)close_unit(source_unit);
  return true;
}

// The bytes 0 and 26 at the end of a short last record, which the block
// reader never hands out.
long long trailing_dropped(const std::string& name, long long size) {
  long long r = size % record_length;
  if (r == 0) return 0;
  std::string reason;
  std::FILE* f = platform::open_read(host_name(name), reason);
  if (f == nullptr) return 0;
  std::vector<unsigned char> last(static_cast<std::size_t>(r));
  long long n = 0;
  if (platform::seek(f, size - r) && std::fread(last.data(), 1, last.size(), f) == last.size()) {
    while (n < r && (last[static_cast<std::size_t>(r - 1 - n)] == 0 ||
                     last[static_cast<std::size_t>(r - 1 - n)] == end_marker))
      ++n;
  }
  std::fclose(f);
  return n;
}

// Compares a file with what came back, a block at a time: identical bytes,
// bytes that differ but print the same cell in the source table, or the
// first byte whose cell is lost.
std::string compare_back(const std::string& name, const std::string& again, const codes& kod1) {
  std::string reason;
  std::FILE* a = platform::open_read(host_name(name), reason);
  std::FILE* b = a == nullptr ? nullptr : platform::open_read(again, reason);
  if (b == nullptr) {
    if (a != nullptr) std::fclose(a);
    return "non verificabile: impossibile rileggere i file";
  }
  std::map<std::pair<int, int>, long long> changed;  // same cell, other byte
  std::vector<unsigned char> x(1 << 16), y(1 << 16);
  walker w;
  std::string why;
  long long na = 0, nb = 0;
  for (bool done = false; !done && why.empty();) {
    std::size_t ra = std::fread(x.data(), 1, x.size(), a);
    std::size_t rb = std::fread(y.data(), 1, y.size(), b);
    na += static_cast<long long>(ra);
    nb += static_cast<long long>(rb);
    std::size_t n = std::min(ra, rb);
    for (std::size_t i = 0; i < n && why.empty(); ++i) {
      int p = x[i], q = y[i];
      w.step();
      if (p != q) {
        if (p > 32 && kod1[p] != 0 && kod1[p] == kod1[q])
          ++changed[{p, q}];
        else
          why = "no: alla posizione " + where(w.at) + " il byte " + std::to_string(p) +
                " torna come " + std::to_string(q);
      }
      w.after(p);
    }
    if (ra != rb || ra == 0) done = true;
  }
  // What is left of the longer file.
  for (std::size_t r; why.empty() && (r = std::fread(x.data(), 1, x.size(), a)) > 0;)
    na += static_cast<long long>(r);
  for (std::size_t r; why.empty() && (r = std::fread(y.data(), 1, y.size(), b)) > 0;)
    nb += static_cast<long long>(r);
  std::fclose(a);
  std::fclose(b);
  if (!why.empty()) return why;
  if (na != nb) return "no: tornano " + bytes_text(nb) + " su " + bytes_text(na);
  if (changed.empty()) return "sì";
  std::string s = "per le celle:";
  bool first = true;
  for (const auto& [pair, times] : changed) {
    s += std::string(first ? " " : ", ") + "il byte " + std::to_string(pair.first) +
         " torna come " + std::to_string(pair.second) + " (" + times_text(times) + ")";
    first = false;
  }
  return s;
}

// Converts the file there and back through two files in a fresh temporary
// folder, and compares the result with the file.
std::string round_trip(const std::string& name, const codes& kod1, const codes& kod,
                       const codes& back) {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return "non verificabile: nessuna cartella temporanea";
  std::random_device rd;
  std::filesystem::path dir;
  for (int tries = 0;; ++tries) {
    dir = tmp / ("tramuta-" + std::to_string(rd()));
    if (std::filesystem::create_directory(dir, ec)) break;
    if (tries == 20) return "non verificabile: impossibile creare una cartella temporanea";
  }
  std::string there = (dir / "andata").string(), again = (dir / "ritorno").string();
  std::string why;
  if (convert_file(name, there, kod).status != pass_status::ok ||
      convert_file(there, again, back).status != pass_status::ok)
    why = "non verificabile: impossibile scrivere nella cartella temporanea";
  else
    why = compare_back(name, again, kod1);
  std::filesystem::remove_all(dir, ec);
  return why;
}

long long list_lost(std::ostream& out, const std::string& title, const lost_value (&v)[256],
                    const codes& kod1) {
  long long total = 0;
  for (const lost_value& x : v) total += x.count;
  out << title << ": " << total << "\n";
  for (int b = 0; b < 256; ++b) {
    if (v[b].count == 0) continue;
    out << "  byte " << b;
    if (kod1[b] != 0) out << " (punti " << kod1[b] << ")";
    out << ": " << times_text(v[b].count)
        << (v[b].first.size() == 1 ? ", alla posizione " : ", alle posizioni ");
    for (std::size_t i = 0; i < v[b].first.size(); ++i)
      out << (i ? ", " : "") << where(v[b].first[i]);
    if (v[b].count > static_cast<long long>(v[b].first.size())) out << ", ...";
    out << "\n";
  }
  return total;
}

// The report of one file; returns its exit status.
int report(const std::string& file, const std::string& path, const analizza_opts& o,
           const codes& kod1, const codes& kod, const codes& back, messages& m) {
  long long size = file_size(path);
  tally t;
  impagina pages(o.carta);
  if (size < 0 || !count(path, kod1, kod, size, t, pages)) {
    m.error(file, "impossibile leggere il file");
    return 2;
  }
  const impaginazione lay = pages.result();
  const bool unfit = o.severo && !lay.fits();
  if (unfit) {
    m.warning(file, "il file non sta sulla carta: " + std::to_string(lay.over_width) +
                        " righe più lunghe di " + std::to_string(o.carta.larghezza) + ", " +
                        std::to_string(lay.pages_over) + " pagine con più di " +
                        std::to_string(o.carta.righe) + " righe");
  }
  if (m.quiet()) {
    long long lost = 0;
    for (int b = 0; b < 256; ++b) lost += t.no_cell[b].count + t.no_target[b].count;
    return lost == 0 && t.data == size && !unfit ? 0 : 1;
  }
  std::ostream& out = m.out();
  out << "file: " << file << " (" << bytes_text(size) << ")\n";
  out << "tabelle: " << o.da << " -> " << o.a << "\n";
  out << "invariati (da 0 a 32): " << t.unchanged << "\n";
  out << "convertiti: " << t.converted << "\n";
  long long lost = list_lost(out, "resi 0, senza punti in " + o.da, t.no_cell, kod1);
  lost += list_lost(out, "resi 0, punti assenti in " + o.a, t.no_target, kod1);
  long long dropped = trailing_dropped(path, size);
  if (t.stopped) {
    out << "fine dei dati: un byte 26 alla posizione " << where(t.end) << ": "
        << bytes_text(size - t.data) << " restano fuori\n";
  } else {
    out << "fine dei dati: alla fine del file\n";
  }
  out << "byte finali 0 e 26 scartati: " << dropped << "\n";
  std::string why = round_trip(path, kod1, kod, back);
  out << "reversibile" << (why.compare(0, 3, "per") == 0 ? " " : ": ") << why << "\n";
  write_impaginazione(lay, o.carta, "", out);
  if (lost == 0 && t.data == size) {
    out << "esito: nessuna perdita\n";
    return unfit ? 1 : 0;
  }
  out << "esito: conversione con perdite (" << bytes_text(lost + (size - t.data)) << ")\n";
  return 1;
}

}  // namespace

int analizza(const analizza_opts& o, messages& m) {
  codes kod1 = {}, kod2 = {}, kod = {}, back = {};
  if (!load_or_say(m, o.da, kod1) || !load_or_say(m, o.a, kod2)) return 2;
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
  build_kod(kod2, kod1, back, [](std::int32_t) {});
  int status = 0;
  bool first = true;
  for (const std::string& file : o.files) {
    input_file in(m, file);
    if (!in.ok()) {
      status = 2;
      continue;
    }
    if (!first && !m.quiet()) m.out() << "\n";
    first = false;
    status = std::max(status, report(file, in.path(), o, kod1, kod, back, m));
  }
  return status;
}

}  // namespace tramuta
