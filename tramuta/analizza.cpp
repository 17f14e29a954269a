// SPDX-License-Identifier: LGPL-2.1-or-later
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
#include "tables/cells.h"
#include "tables/conversion.h"
#include "tables/source.h"
#include "tramuta/i18n.h"
#include "tramuta/impagina.h"
#include "tramuta/inputs.h"
#include "tramuta/pef_side.h"
#include "tramuta/table_pair.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
using records::end_marker;
using records::form_feed;
using records::io;
using records::kind;
using records::line_feed;
using records::record_length;
using records::source_unit;
using tables::braille_lead;
using tables::braille_second;
using tables::braille_third;
using tables::conversion;
using tables::end_of_data;
using tables::fallback;
using tables::fate;
using tables::is_pef_name;
using tables::pass_status;
using tables::pick;
using tables::source_reader;
using tables::symbol_cell;
using tables::symbol_counts;
using tables::symbol_other;
using tables::symbols;
using tables::table;

namespace tramuta {

const char* const analizza_help = N_(
    "Le posizioni contano i byte del file da 1, con riga e colonna (gli a capo) e pagina (i\n"
    "salti pagina). \"reversibile\" converte il file in una cartella temporanea e lo riporta\n"
    "indietro: \"per le celle\" quando tornano byte diversi con le stesse celle.\n"
    "\n"
    "Esempi:\n"
    "  tramuta analizza -d italiano.cod -a brf.cod dante-it.bra\n"
    "  tramuta analizza -d brf.cod -a italiano.cod *.brf\n"
    "  tramuta analizza -d unicode -a brf.cod --se-manca togli-78 lettera.txt\n"
    "\n"
    "Stato di uscita: 0 nessuna perdita; 1 una conversione con perdite (o, con --severo, un\n"
    "file che non sta sulla carta); 2 uso errato, una tabella o un file che non si può leggere.\n");

runner setup_analizza(CLI::App& app) {
  auto o = std::make_shared<analizza_opts>();
  app.add_option("-d,--da", o->da, _("tabella dei codici dei file, o unicode"))
      ->type_name("TABELLA.cod")
      ->required();
  app.add_option("-a,--a", o->a, _("tabella dei codici voluta, o unicode"))
      ->type_name("TABELLA.cod")
      ->required();
  add_fallback_option(app, o->se_manca, _("il ripiego di cui dire che cosa farebbe"));
  add_paper_options(app, o->carta);
  app.add_flag("-s,--severo", o->severo, _("esce con 1 anche quando il file non sta sulla carta"));
  app.add_option("FILE", o->files, _("file da analizzare (- o nessuno: lo standard input)"))
      ->type_name("");
  return [o](messages& m) { return analizza(*o, m); };
}

namespace {

constexpr std::size_t positions_shown = 5;

// Where a byte (a character of a Unicode source) stands: its offset from 1,
// its line and column (line feeds end lines), and its page (form feeds end
// pages).
struct place {
  long long offset = 0, line = 1, column = 0, page = 1;
};

std::string where(const place& p) {
  return format(_("%1 (riga %2, colonna %3, pagina %4)"), p.offset, p.line, p.column, p.page);
}

// Follows the places of the symbols of a file, one after another.
struct walker {
  place at;
  void step(long long offset) {
    at.offset = offset;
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

// The bytes of one value (symbols of a Unicode source) that fall back.
struct lost_value {
  long long count = 0;
  std::vector<place> first;  // its first occurrences
};

struct tally {
  long long unchanged = 0;  // 0 to 32
  long long converted = 0;
  lost_value no_cell[symbols];    // no cell in the source
  lost_value no_target[symbols];  // the target cannot write the cell
  long long rescued = 0;          // togli-78: found without the dots 7 and 8
  place refused;                  // errore: where the file is refused (offset 0: nowhere)
  long long data = 0;             // bytes before the end of the data
  bool stopped = false;           // a byte 26 inside the file ended the data
  place end;                      // stopped: where that byte 26 stands
};

void note(lost_value& v, const place& p) {
  if (v.first.size() < positions_shown) v.first.push_back(p);
  ++v.count;
}

// Reads the file through the block reader as the conversion's source, as
// the conversion pass does.
bool count(const source_file& file, const conversion& c, long long size, tally& t,
           layout_tracker& pages) {
  std::FILE* f = file.stream();
  if (f == nullptr || open_read(source_unit, f, file.os(), kind::block) != io::ok) return false;
  filereset(source_unit);
  source_reader r(source_unit, c.from_unicode);
  walker w;
  for (int s; (s = r.next()) != end_of_data;) {
    w.step(r.where());
    // A character of a Unicode source takes a cell on paper; the empty cell
    // is a blank.
    pages.add(static_cast<unsigned char>(s < symbol_cell    ? s
                                         : s == symbol_cell ? ' '
                                                            : '#'),
              r.where());
    switch (c.what[s]) {
      case fate::passes:
        ++t.unchanged;
        break;
      case fate::converted:
        ++t.converted;
        break;
      case fate::rescued:
        ++t.rescued;
        note(t.no_target[s], w.at);
        break;
      case fate::no_cell:
        note(t.no_cell[s], w.at);
        break;
      case fate::no_target:
        note(t.no_target[s], w.at);
        break;
    }
    if (c.refuses[s] && t.refused.offset == 0) t.refused = w.at;
    w.after(s);
  }
  t.data = r.bytes();
  w.step(t.data + 1);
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
long long trailing_dropped(const source_file& file, long long size) {
  long long r = size % record_length;
  if (r == 0) return 0;
  std::FILE* f = file.stream();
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

// How a symbol that came back is told: "il byte 65", "la cella ⠁".
std::string told(int s, bool first) {
  if (s < symbol_cell) return first ? format(_("il byte %1"), s) : std::to_string(s);
  if (s < symbol_other) {
    std::string t;
    t += static_cast<char>(braille_lead);
    t += static_cast<char>(braille_second(s - symbol_cell));
    t += static_cast<char>(braille_third(s - symbol_cell));
    return first ? format(_("la cella %1"), t) : t;
  }
  return s == symbol_other ? _("un carattere non braille") : _("byte non UTF-8");
}

// Compares a file with what came back, both read as the source: identical
// symbols, symbols that differ but stand for the same cell in the source
// (two bytes of one cell; the empty cell and the blank), or the first one
// whose cell is lost.
std::string compare_back(const source_file& file, const std::string& again, const table& from) {
  platform::failure reason;
  std::FILE* f = platform::open_read(again, reason);
  std::FILE* src = f != nullptr ? file.stream() : nullptr;
  if (src == nullptr || open_read(source_unit, src, file.os(), kind::block) != io::ok) {
    if (f != nullptr) std::fclose(f);
    return _("non verificabile: impossibile rileggere i file");
  }
  filereset(source_unit);
  // The file as the conversion read it, and what came back as it is.
  source_reader a(source_unit, from.unicode), b(f, from.unicode);
  auto same_cell = [&](int p, int q) {
    if (from.unicode) return (p == symbol_cell && q == ' ') || (p == ' ' && q == symbol_cell);
    return p > 32 && p < symbol_cell && q < symbol_cell && from.kod[p] != 0 &&
           from.kod[p] == from.kod[q];
  };
  std::map<std::pair<int, int>, long long> changed;  // same cell, other symbol
  walker w;
  std::string why;
  int p = 0, q = 0;
  while (why.empty()) {
    p = a.next();
    q = b.next();
    if (p == end_of_data || q == end_of_data) break;
    w.step(a.where());
    if (p != q) {
      if (same_cell(p, q))
        ++changed[{p, q}];
      else
        why = format(_("no: alla posizione %1 %2 torna come %3"), where(w.at), told(p, true),
                     told(q, false));
    }
    w.after(p);
  }
  // Whatever is left of either, and what the reader leaves out of the file
  // (after a byte 26, bytes 0 and 26 at its end), does not come back.
  bool longer = p != end_of_data || q != end_of_data;
  long long data = a.bytes();
  (void)close_unit(source_unit);
  std::fclose(f);
  if (!why.empty()) return why;
  long long na = file.size(), nb = file_size(again);
  if (longer || na != data)
    return format(_("no: tornano %1 su %2"), bytes_text(nb), bytes_text(na));
  if (changed.empty()) return _("sì");
  std::string s = _("per le celle:");
  bool first = true;
  for (const auto& [pair, times] : changed) {
    s +=
        std::string(first ? " " : ", ") + format(_("%1 torna come %2 (%3)"), told(pair.first, true),
                                                 told(pair.second, false), times_text(times));
    first = false;
  }
  return s;
}

// Converts the file there and back through two files in a fresh temporary
// folder, and compares the result with the file.
std::string round_trip(const source_file& file, const table& from, const conversion& kod,
                       const conversion& back) {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return _("non verificabile: nessuna cartella temporanea");
  std::random_device rd;
  std::filesystem::path dir;
  for (int tries = 0;; ++tries) {
    dir = tmp / ("tramuta-" + std::to_string(rd()));
    if (std::filesystem::create_directory(dir, ec)) break;
    if (tries == 20) return _("non verificabile: impossibile creare una cartella temporanea");
  }
  // An interrupt removes the folder and what it holds.
  std::string there = (dir / "andata").string(), again = (dir / "ritorno").string();
  bool watched = platform::watch_temp(dir.string(), true) && platform::watch_temp(there) &&
                 platform::watch_temp(again);
  std::string why;
  symbol_counts n;
  pass_status st = pass_status::no_output;
  if (watched) {
    platform::failure reason;
    std::FILE* f = file.stream(reason);
    // The pass owns the stream.
    st = f == nullptr ? pass_status::no_source : convert_file(f, file.os(), there, kod, n).status;
  }
  if (st == pass_status::ok) st = convert_file(there, again, back, n).status;
  if (!watched)
    why = _("non verificabile: nome della cartella temporanea troppo lungo");
  else if (st == pass_status::refused)
    why = _("non verificabile: il file è rifiutato (--se-manca errore)");
  else if (st != pass_status::ok)
    why = _("non verificabile: impossibile scrivere nella cartella temporanea");
  else
    why = compare_back(file, again, from);
  platform::remove_file(there);
  platform::remove_file(again);
  std::filesystem::remove_all(dir, ec);
  platform::unwatch_temp(dir.string());
  return why;
}

long long list_lost(std::ostream& out, const std::string& title, const lost_value (&v)[symbols],
                    const table& from) {
  long long total = 0;
  for (const lost_value& x : v) total += x.count;
  out << title << ": " << total << "\n";
  for (int b = 0; b < symbols; ++b) {
    if (v[b].count == 0) continue;
    out << "  " << symbol_text(from, b) << ": " << times_text(v[b].count)
        << (v[b].first.size() == 1 ? _(", alla posizione ") : _(", alle posizioni "));
    for (std::size_t i = 0; i < v[b].first.size(); ++i)
      out << (i ? ", " : "") << where(v[b].first[i]);
    if (v[b].count > static_cast<long long>(v[b].first.size())) out << ", ...";
    out << "\n";
  }
  return total;
}

// The words of the lists of what falls back, by the fallback chosen.
std::string fallen_title(fallback f) {
  switch (f) {
    case fallback::zero:
      break;
    case fallback::togli_78:
      return _("al ripiego");
    case fallback::spazio:
      return _("resi spazio");
    case fallback::errore:
      return _("da rifiutare");
  }
  return _("resi 0");
}

// The rule for a cell that several bytes of the target share, when the
// target has such cells: "" otherwise.
std::string shared_rule(const table& to, const std::string& a) {
  if (to.unicode) return "";
  std::map<std::int32_t, int> bytes;
  for (int b = 33; b <= 255; ++b)
    if (to.kod[b] != 0) ++bytes[to.kod[b]];
  long long shared = 0;
  for (const auto& [dots, n] : bytes) shared += n > 1 ? 1 : 0;
  if (shared == 0) return "";
  return format(_("celle con più byte in %1: %2"), a, shared) + "\n  " +
         _("si scrive il byte stesso se ha quella cella, se no l'ultimo elencato") + "\n";
}

// The report of one file; returns its exit status.
int report(const std::string& file, const source_file& path, const analizza_opts& o,
           const table& from, const table& to, const conversion& kod, const conversion& back,
           messages& m) {
  long long size = path.size();
  auto t = std::make_unique<tally>();
  layout_tracker pages(o.carta);
  if (size < 0 || !count(path, kod, size, *t, pages)) {
    m.error(file, _("impossibile leggere il file"));
    return 2;
  }
  const layout lay = pages.result();
  const bool unfit = o.severo && !lay.fits();
  if (unfit) {
    m.warning(file, format(_("il file non sta sulla carta: %1 righe più lunghe di %2, %3 pagine "
                             "con più di %4 righe"),
                           lay.over_width, o.carta.larghezza, lay.pages_over, o.carta.righe));
  }
  if (m.quiet()) {
    long long lost = 0;
    for (int b = 0; b < symbols; ++b) lost += t->no_cell[b].count + t->no_target[b].count;
    return lost == 0 && t->data == size && !unfit ? 0 : 1;
  }
  std::ostream& out = m.out();
  out << format(_("file: %1 (%2)"), shown_name(file), bytes_text(size)) << "\n";
  out << format(_("tabelle: %1 -> %2"), o.da, o.a) << "\n";
  out << format(_("invariati (da 0 a 32): %1"), t->unchanged) << "\n";
  out << format(_("convertiti: %1"), t->converted) << "\n";
  out << shared_rule(to, o.a);
  std::string made = fallen_title(o.se_manca);
  long long lost = list_lost(out,
                             made + (from.unicode ? std::string(_(", non braille o non UTF-8"))
                                                  : format(_(", senza punti in %1"), o.da)),
                             t->no_cell, from);
  lost += list_lost(out, made + format(_(", punti assenti in %1"), o.a), t->no_target, from);
  if (o.se_manca == fallback::togli_78)
    out << format(_("ripiego togli-78: %1 senza i punti 7 e 8, %2 resi 0"), t->rescued,
                  lost - t->rescued)
        << "\n";
  if (o.se_manca == fallback::errore)
    out << (t->refused.offset > 0
                ? format(_("ripiego errore: il file è rifiutato, alla posizione %1"),
                         where(t->refused))
                : std::string(_("ripiego errore: nessun byte da rifiutare")))
        << "\n";
  long long dropped = trailing_dropped(path, size);
  if (t->stopped) {
    out << format(_("fine dei dati: un byte 26 alla posizione %1: %2 restano fuori"), where(t->end),
                  bytes_text(size - t->data))
        << "\n";
  } else {
    out << _("fine dei dati: alla fine del file") << "\n";
  }
  out << format(_("byte finali 0 e 26 scartati: %1"), dropped) << "\n";
  std::string why = round_trip(path, from, kod, back);
  // "per le celle: ..." follows the word with a blank, the other verdicts
  // with a colon.
  out << _("reversibile") << (why.rfind(_("per le celle:"), 0) == 0 ? " " : ": ") << why << "\n";
  write_layout(lay, o.carta, "", out);
  if (lost == 0 && t->data == size) {
    out << _("esito: nessuna perdita") << "\n";
    return unfit ? 1 : 0;
  }
  out << format(_("esito: conversione con perdite (%1)"), bytes_text(lost + (size - t->data)))
      << "\n";
  return 1;
}

}  // namespace

int analizza(const analizza_opts& o, messages& m) {
  table from, to;
  if (!load_side_or_say(m, o.da, from) || !load_side_or_say(m, o.a, to)) return 2;
  auto kod = std::make_unique<conversion>(), back = std::make_unique<conversion>();
  build_conversion(from, to, o.se_manca, *kod, pick::same_byte);
  build_conversion(to, from, fallback::zero, *back, pick::same_byte);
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
    // A PEF is looked at as the Unicode braille it holds.
    std::unique_ptr<pef_input> pef;
    if (is_pef_name(o.da)) {
      pef = std::make_unique<pef_input>(m, file, in);
      if (!pef->ok()) {
        status = 2;
        continue;
      }
    }
    if (!first && !m.quiet()) m.out() << "\n";
    first = false;
    const source_file read{in, pef ? &pef->path() : nullptr};
    status = std::max(status, report(file, read, o, from, to, *kod, *back, m));
  }
  return status;
}

}  // namespace tramuta
