// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta indovina: which code table a print file was written in, and how
// it lays out on paper.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tables/cells.h"
#include "tables/pef.h"
#include "tramuta/i18n.h"
#include "tramuta/impagina.h"
#include "tramuta/inputs.h"
#include "tramuta/riconosci.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
using tables::is_pef_name;
using tables::is_unicode_name;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::unicode_name;

namespace tramuta {

namespace {

// Looks at the last four bytes in lower case, so "BRF.COD" counts and so does a bare ".cod". The
// length test has to come first: for a shorter name size() - 4 would wrap round and substr would
// throw.
bool ends_with_cod(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ext(name.substr(name.size() - 4));
  // tolower takes only unsigned char values and EOF, so a byte above 127, as in an accented file
  // name, needs the cast.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".cod";
}

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The .cod files of a folder, by name whatever the case, as the folder's
// name joined to each (the bare name for the current folder).
bool tables_in(const std::string& folder, std::vector<std::string>& names) {
  std::error_code ec;
  // With an error code the constructor reports a folder it cannot open instead of throwing: the
  // function returns false and leaves names as it was. A folder with no tables is no failure; it
  // returns true and adds nothing.
  std::filesystem::directory_iterator it(host_name(folder), ec);
  if (ec) return false;
  std::vector<std::string> found;
  for (const auto& e : it) {
    std::string base = e.path().filename().string();
    // A folder whose name ends in .cod is skipped, as is an entry whose kind cannot be read.
    if (!ends_with_cod(base) || !e.is_regular_file(ec)) continue;
    found.push_back(base);
  }
  // A folder is listed in no fixed order, so the sort keeps the candidates in the same order from
  // run to run. Names equal but for case are ordered by their raw bytes: "BRF.cod" comes before
  // "brf.cod".
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  // "tabelle" and "tabelle/" both give "tabelle/brf.cod"; "." and "./" give just "brf.cod".
  std::string prefix = folder == "." || folder == "./" ? "" : folder;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  for (const std::string& b : found) names.push_back(prefix + b);
  return true;
}

// A share as a percentage with one decimal and a comma: "99,5 %".
std::string percent(double share) {
  char buf[32];
  // Rounding can hide a small gap: a share of 0.9996 is shown as "100,0 %".
  std::snprintf(buf, sizeof buf, "%.1f", 100.0 * share);
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s + " %";
}

// Each row's table field is an index into tables, so this must be the same vector, in the same
// order, that rank_tables was given.
void write_ranking(const ranking& r, const std::vector<candidate>& tables, std::ostream& out) {
  for (const guess& g : r.rows) {
    out << shown_name(tables[g.table].name) << ": "
        << format(_("punteggio %1, byte con una cella %2, persi convertendo %3"), g.score,
                  percent(g.covered), bytes_text(g.lost));
    // same_as is an index into the rows, not into tables, so the name takes two steps: row, then
    // table. A negative value means there is no such row.
    if (g.same_as >= 0)
      out << format(_(", stesse celle di %1 per il %2 dei byte"),
                    shown_name(tables[r.rows[static_cast<std::size_t>(g.same_as)].table].name),
                    percent(g.agreement));
    out << "\n";
  }
}

}  // namespace

// The exit statuses listed here are the ones indovina() returns; a change to its status logic has
// to be made in this text too.
const char* const indovina_help =
    N_("Esempi:\n"
       "  tramuta indovina dante.brf\n"
       "  tramuta indovina --tabelle tabelle --larghezza 32 --severo lettera.bra\n"
       "  tramuta indovina lettera.bra brf.cod italiano.cod\n"
       "  tramuta indovina --solo-migliore lettera.bra\n"
       "\n"
       "Le righe sulla carta descrivono il file letto nella prima tabella.\n"
       "\n"
       "Stato di uscita: 0 i byte del file distinguono la prima tabella da ogni\n"
       "altra che li legge diversamente; 1 le migliori non si distinguono, il file\n"
       "sembra contenere due tabelle, nessuna tabella è adatta, il file è vuoto o\n"
       "(con --severo) non sta sulla carta; 2 uso errato, un file che non si può\n"
       "leggere o nessuna tabella.\n");

// The options live in a shared_ptr because the parser writes into them after this function has
// returned and the runner reads them later still. The runner's copy of the pointer keeps them
// alive, so it must be held until parsing is over.
runner setup_indovina(CLI::App& app) {
  auto o = std::make_shared<indovina_opts>();
  // allow_extra_args(false) gives each --tabelle one value: in "--tabelle tabelle lettera.bra" the
  // second word stays a FILE instead of becoming another folder.
  app.add_option("--tabelle", o->tabelle,
                 _("cartella delle tabelle candidate, invece di quella corrente (anche più volte)"))
      ->type_name("CARTELLA")
      ->allow_extra_args(false);
  add_paper_options(app, o->carta);
  app.add_flag("-s,--severo", o->severo, _("esce con 1 quando il file non sta sulla carta"));
  app.add_flag("--solo-migliore", o->solo_migliore, _("solo il nome della prima tabella"));
  app.add_option("FILE", o->files,
                 _("file da riconoscere (- o nessuno: lo standard input), e tabelle candidate "
                   "(TABELLA.cod, unicode)"))
      ->type_name("");
  return [o](messages& m) { return indovina(*o, m); };
}

// Sorts the arguments into print files and candidate tables, loads the tables once, then reads and
// ranks each file against all of them. A missing folder or an empty list of tables returns 2
// before any print file is opened; later failures touch only their own file, and the worst status
// is returned.
int indovina(const indovina_opts& o, messages& m) {
  std::vector<std::string> files, table_names;
  // The name alone decides: "lettera.bra brf.cod italiano.cod" is one file to recognise and two
  // candidates. A print file called something.cod would be taken as a table.
  for (const std::string& f : o.files)
    (ends_with_cod(f) || is_unicode_name(f) || is_pef_name(f) ? table_names : files).push_back(f);
  std::vector<std::string> folders = o.tabelle;
  for (std::string& t : folders) {
    // --tabelle also accepts a single table. A .cod name moves to the tables only when it is a
    // file on disk, so a folder named that way is still searched as a folder.
    if (is_unicode_name(t) || is_pef_name(t) ||
        (ends_with_cod(t) && entry_of(t) == platform::entry::file)) {
      table_names.push_back(t);
      t.clear();
    }
  }
  // Entries moved to table_names were emptied, not erased, to keep the loop over folders valid;
  // they are dropped here together.
  std::erase(folders, std::string());
  // The current folder is searched only when no table and no folder was named, so naming one table
  // limits the comparison to it.
  if (table_names.empty() && folders.empty()) folders.push_back(".");
  for (const std::string& d : folders) {
    if (!tables_in(d, table_names)) {
      m.error(d, _("cartella non trovata"));
      return 2;
    }
  }
  // Unicode braille is a candidate beside the tables of every folder.
  if (!folders.empty() && std::find_if(table_names.begin(), table_names.end(), [](const auto& n) {
                            return is_unicode_name(n);
                          }) == table_names.end())
    table_names.emplace_back(unicode_name);
  // No file: standard input, as a filter.
  if (files.empty()) files.emplace_back(stdio_name);

  std::vector<candidate> tables;
  for (const std::string& name : table_names) {
    candidate c;
    c.name = name;
    // PEF holds Unicode braille: as a candidate it is unicode by its own name.
    if (is_unicode_name(name) || is_pef_name(name)) {
      c.unicode = true;
      tables.push_back(c);
      continue;
    }
    // A table that does not load costs a warning and its place among the candidates, not the run;
    // only when none is left does the command fail.
    load_result lr = load_table(name, c.kod);
    if (lr.status == load_status::ok) {
      tables.push_back(c);
    } else if (lr.status == load_status::irregular) {
      m.warning(name,
                format(_("formato irregolare alla riga %1: la tabella resta fuori"), lr.line));
    } else {
      m.warning(name, format(_("%1: la tabella resta fuori"),
                             why_not(entry_of(lr.reason, host_name(name)))));
    }
  }
  if (tables.empty()) {
    m.error("", _("nessuna tabella dei codici da confrontare"));
    return 2;
  }
  // Folders where no table was found: only Unicode braille is left.
  if (!folders.empty() && tables.size() == 1 && tables[0].unicode) {
    std::string where;
    for (const std::string& d : folders)
      where += (where.empty() ? "" : ", ") + (d == "." ? std::string(_("cartella corrente")) : d);
    m.warning("", format(_("nessuna tabella dei codici (file .cod) trovata in: %1; si confronta "
                           "solo unicode"),
                         where));
  }

  const bool with_unicode =
      std::any_of(tables.begin(), tables.end(), [](const candidate& c) { return c.unicode; });
  int status = 0;
  for (const std::string& file : files) {
    input_file in(m, file);
    file_counts counts;
    layout_tracker pages(o.carta);
    std::string reason;
    // The other files are still handled. The 2 stays to the end, since later results are merged in
    // with max.
    if (!in.ok()) {
      status = 2;
      continue;
    }
    // One tracker serves when the first table is a code table, this one when it is Unicode
    // braille. Both go into the same read because the winner is known only after the ranking.
    layout_tracker text_pages(o.carta);
    auto again = [&in](platform::failure& why) { return in.stream(why); };
    if (!read_counts(again, in.os(), counts, &pages, reason, with_unicode, &text_pages)) {
      m.error(file, _("impossibile leggere il file"));
      status = 2;
      continue;
    }
    std::ostream& out = m.out();
    // rows[0] is used below without a test of its own; it relies on the empty list of tables
    // having been turned away above.
    ranking r = rank_tables(counts, tables);
    const std::string& top = tables[r.rows[0].table].name;
    layout lay = tables[r.rows[0].table].unicode ? text_pages.result() : pages.result();
    // Only the printed answer is shortened: the warnings and the exit status below are the same
    // with or without this option.
    if (o.solo_migliore) {
      out << shown_name(top) << "\n";
    } else {
      if (files.size() > 1) out << "==> " << shown_name(file) << " <==\n";
      write_ranking(r, tables, out);
      out << format(_("Sulla carta, il file letto in %1:"), shown_name(top)) << "\n";
      write_layout(lay, o.carta, "  ", out);
    }

    // The names as the warnings show them.
    auto name_of = [&](int row) -> std::string {
      return shown_name(tables[r.rows[static_cast<std::size_t>(row)].table].name);
    };
    int here = 0;
    // At most one of these reasons is reported, the first that holds, so the order matters: an
    // empty file must not be reported as one that no table fits, and tables that cannot be told
    // apart are mentioned only when nothing stronger speaks against the first.
    if (counts.n == 0) {
      m.warning(file, _("il file è vuoto: nessuna tabella si riconosce"));
      here = 1;
    } else if (r.first_part >= 0) {
      m.warning(file, format(_("il file sembra contenere due tabelle: %1, poi %2 dalla pagina %3, "
                               "riga %4 circa"),
                             name_of(r.first_part), name_of(r.second_part), r.change_page,
                             r.change_line));
      here = 1;
    } else if (!r.fits) {
      m.warning(file, _("nessuna tabella dà celle che sembrino testo Braille"));
      here = 1;
    } else if (r.rows[0].lost > 0) {
      m.warning(file, format(_("%1 non dà una cella a %2 del file: non è sicuro che sia la sua "
                               "tabella"),
                             shown_name(top), bytes_text(r.rows[0].lost)));
      here = 1;
    } else if (!r.alike.empty()) {
      std::string names = shown_name(top);
      constexpr std::size_t shown = 6;
      // Two tables alike give "A, B e C". With eight, the first six follow the top one with commas
      // and " e altre 2" closes the list.
      for (std::size_t i = 0; i < r.alike.size() && i < shown; ++i)
        names += (i + 1 == r.alike.size() ? _(" e ") : ", ") + name_of(r.alike[i]);
      if (r.alike.size() > shown) names += format(_(" e altre %1"), r.alike.size() - shown);
      m.warning(file, format(_("%1 non si distinguono da ciò che il file contiene: leggono "
                               "diversamente alcuni byte, ma ogni lettura sembra testo Braille"),
                             names));
      here = 1;
    }
    // Outside the chain above, so a file can get this warning as well as one about its table.
    if (o.severo && !lay.fits()) {
      m.warning(file, format(_("il file non sta sulla carta: %1 righe più lunghe di %2, %3 pagine "
                               "con più di %4 righe"),
                             lay.over_width, o.carta.larghezza, lay.pages_over, o.carta.righe));
      here = std::max(here, 1);
    }
    status = std::max(status, here);
  }
  return status;
}

}  // namespace tramuta
