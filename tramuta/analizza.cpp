// tramuta analizza: what a conversion keeps and loses, before it is made.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "records/blockfile.h"
#include "records/platform.h"
#include "records/units.h"
#include "tables/convert.h"
#include "tramuta/common.h"
#include "tramuta/impagina.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

constexpr int source_unit = 1;
constexpr std::size_t positions_shown = 5;

// The bytes of one value that a conversion turns into 0.
struct lost_value {
  long long count = 0;
  std::vector<long long> first;  // positions of its first occurrences, from 1
};

struct tally {
  long long unchanged = 0;  // 0 to 32
  long long converted = 0;
  lost_value no_cell[256];    // the source table gives no dot code
  lost_value no_target[256];  // the target table lacks the dot code
  long long data = 0;         // bytes before the end of the data
  bool stopped = false;       // a byte 26 inside the file ended the data
};

void note(lost_value& v, long long pos) {
  if (v.first.size() < positions_shown) v.first.push_back(pos);
  ++v.count;
}

// Reads the file through the block reader, as the conversion pass does.
bool count(const std::string& name, const codes& kod1, const codes& kod, long long size, tally& t,
           impagina& pages) {
  if (open_read(source_unit, name, kind::block) != io::ok) return false;
  filereset(source_unit);
  for (;;) {
    std::int32_t b = karfile(source_unit);
    if (b == end_marker) break;
    pages.add(static_cast<unsigned char>(b));
    long long pos = ++t.data;
    if (b <= 32) {
      ++t.unchanged;
    } else if (kod1[b] == 0) {
      note(t.no_cell[b], pos);
    } else if (kod[b] == 0) {
      note(t.no_target[b], pos);
    } else {
      ++t.converted;
    }
  }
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

std::vector<unsigned char> contents(const std::string& name) {
  std::vector<unsigned char> v;
  std::string reason;
  std::FILE* f = platform::open_read(host_name(name), reason);
  if (f == nullptr) return v;
  unsigned char buf[1 << 14];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

// Converts the file there and back through two files in a fresh temporary
// folder, and compares the result with the file. Returns "" when the bytes
// come back the same, else what differs.
std::string round_trip(const std::string& name, const codes& kod, const codes& back) {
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
      convert_file(there, again, back).status != pass_status::ok) {
    why = "non verificabile: impossibile scrivere nella cartella temporanea";
  } else {
    std::vector<unsigned char> a = contents(name), b = contents(again);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i < a.size() && i < b.size()) {
      why = "no: alla posizione " + std::to_string(i + 1) + " il byte " + std::to_string(a[i]) +
            " torna come " + std::to_string(b[i]);
    } else if (a.size() != b.size()) {
      why = "no: tornano " + bytes_text(static_cast<long long>(b.size())) + " su " +
            bytes_text(static_cast<long long>(a.size()));
    }
  }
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
    for (std::size_t i = 0; i < v[b].first.size(); ++i) out << (i ? ", " : "") << v[b].first[i];
    if (v[b].count > static_cast<long long>(v[b].first.size())) out << ", ...";
    out << "\n";
  }
  return total;
}

}  // namespace

const char* const analizza_help =
    "Esempi:\n"
    "  tramuta analizza -d italiano.cod -a brf.cod dante-it.bra\n"
    "\n"
    "Stato di uscita: 0 nessuna perdita; 1 una conversione con perdite; 2 uso errato, una\n"
    "tabella o un file che non si può leggere.\n";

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
  app.add_option("FILE", o->files, "file da analizzare")->type_name("")->required();
  return [o](messages& m) { return analizza(*o, m); };
}

int analizza(const analizza_opts& o, messages& m) {
  codes kod1 = {}, kod2 = {}, kod = {}, back = {};
  if (!load_or_say(m, o.da, kod1) || !load_or_say(m, o.a, kod2)) return 2;
  const std::string file = o.files.front();
  presence p = look_at(file);
  if (p != presence::file) {
    m.error(file, why_not(p));
    return 2;
  }
  std::ostream& out = m.out();
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
  build_kod(kod2, kod1, back, [](std::int32_t) {});
  long long size = file_size(file);
  tally t;
  impagina pages(o.carta);
  if (size < 0 || !count(file, kod1, kod, size, t, pages)) {
    m.error(file, "impossibile leggere il file");
    return 2;
  }

  out << "file: " << file << " (" << bytes_text(size) << ")\n";
  out << "tabelle: " << o.da << " -> " << o.a << "\n";
  out << "invariati (da 0 a 32): " << t.unchanged << "\n";
  out << "convertiti: " << t.converted << "\n";
  long long lost = list_lost(out, "resi 0, senza punti in " + o.da, t.no_cell, kod1);
  lost += list_lost(out, "resi 0, punti assenti in " + o.a, t.no_target, kod1);
  long long dropped = trailing_dropped(file, size);
  if (t.stopped) {
    out << "fine dei dati: un byte 26 alla posizione " << t.data + 1 << ": "
        << bytes_text(size - t.data) << " restano fuori\n";
  } else {
    out << "fine dei dati: alla fine del file\n";
  }
  out << "byte finali 0 e 26 scartati: " << dropped << "\n";
  std::string why = round_trip(file, kod, back);
  out << "reversibile: " << (why.empty() ? "sì" : why) << "\n";
  impaginazione lay = pages.result();
  write_impaginazione(lay, o.carta, "", out);
  bool whole = t.data == size;
  int status = 0;
  if (lost == 0 && whole) {
    out << "esito: nessuna perdita\n";
  } else {
    out << "esito: conversione con perdite (" << bytes_text(lost + (size - t.data)) << ")\n";
    status = 1;
  }
  if (o.severo && !lay.fits()) {
    m.warning(file, "il file non sta sulla carta: " + std::to_string(lay.over_width) +
                        " righe più lunghe di " + std::to_string(o.carta.larghezza) + ", " +
                        std::to_string(lay.pages_over) + " pagine con più di " +
                        std::to_string(o.carta.righe) + " righe");
    status = 1;
  }
  return status;
}

}  // namespace tramuta
