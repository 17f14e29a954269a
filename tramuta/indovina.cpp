// tramuta indovina: which code table a print file was written in, and how
// it lays out on paper.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tramuta/common.h"
#include "tramuta/impagina.h"
#include "tramuta/riconosci.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

bool ends_with_cod(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ext(name.substr(name.size() - 4));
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
  std::filesystem::directory_iterator it(host_name(folder), ec);
  if (ec) return false;
  std::vector<std::string> found;
  for (const auto& e : it) {
    std::string base = e.path().filename().string();
    if (!ends_with_cod(base) || !e.is_regular_file(ec)) continue;
    found.push_back(base);
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  std::string prefix = folder == "." || folder == "./" ? "" : folder;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  for (const std::string& b : found) names.push_back(prefix + b);
  return true;
}

// A share as a percentage with one decimal and a comma: "99,5 %".
std::string percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 100.0 * share);
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s + " %";
}

void write_ranking(const ranking& r, const std::vector<candidate>& tables, std::ostream& out) {
  for (const guess& g : r.rows) {
    out << tables[g.table].name << ": punteggio " << g.score << ", byte con una cella "
        << percent(g.covered) << ", persi convertendo " << bytes_text(g.lost);
    if (g.same_as >= 0)
      out << ", stesse celle di " << tables[r.rows[static_cast<std::size_t>(g.same_as)].table].name
          << " per il " << percent(g.agreement) << " dei byte";
    out << "\n";
  }
}

}  // namespace

int indovina(const indovina_opts& o, std::ostream& out, std::ostream& err) {
  const std::string cmd = "tramuta indovina: ";
  std::vector<std::string> files, table_names;
  for (const std::string& f : o.files) (ends_with_cod(f) ? table_names : files).push_back(f);
  std::vector<std::string> folders = o.tabelle;
  for (std::string& t : folders) {
    if (ends_with_cod(t) && look_at(t) == presence::file) {
      table_names.push_back(t);
      t.clear();
    }
  }
  std::erase(folders, std::string());
  if (table_names.empty() && folders.empty()) folders.push_back(".");
  for (const std::string& d : folders) {
    if (!tables_in(d, table_names)) {
      err << cmd << d << ": cartella non trovata\n";
      return 2;
    }
  }
  if (files.empty()) {
    err << cmd << "manca il file da riconoscere\n";
    return 2;
  }

  std::vector<candidate> tables;
  for (const std::string& name : table_names) {
    candidate c;
    c.name = name;
    load_result lr = load_table(name, c.kod);
    if (lr.status == load_status::ok) {
      tables.push_back(c);
    } else if (lr.status == load_status::irregular) {
      err << cmd << name << ": avviso: formato irregolare alla riga " << lr.line
          << ": la tabella resta fuori\n";
    } else {
      err << cmd << name << ": avviso: " << why_not(look_at(name)) << ": la tabella resta fuori\n";
    }
  }
  if (tables.empty()) {
    err << cmd << "nessuna tabella dei codici da confrontare\n";
    return 2;
  }

  int status = 0;
  for (const std::string& file : files) {
    presence p = look_at(file);
    file_counts counts;
    impagina pages(o.carta);
    std::string reason;
    if (p != presence::file || !read_counts(file, counts, &pages, reason)) {
      err << cmd << file << ": " << why_not(p) << "\n";
      status = 2;
      continue;
    }
    if (files.size() > 1) out << "==> " << file << " <==\n";
    ranking r = rank_tables(counts, tables);
    write_ranking(r, tables, out);
    const std::string& top = tables[r.rows[0].table].name;
    impaginazione lay = pages.result();
    write_impaginazione(lay, o.carta, top + ": ", out);

    int here = 0;
    if (counts.n == 0) {
      err << cmd << file << ": avviso: il file è vuoto: nessuna tabella si riconosce\n";
      here = 1;
    } else if (!r.fits) {
      err << cmd << file << ": avviso: nessuna tabella dà celle che sembrino testo Braille\n";
      here = 1;
    } else if (!r.clear) {
      const candidate& other = tables[r.rows[static_cast<std::size_t>(r.rival)].table];
      err << cmd << file << ": avviso: " << top << " e " << other.name
          << " non si distinguono, e danno celle diverse a "
          << percent(1.0 - agreement(counts, tables[r.rows[0].table].kod, other.kod))
          << " dei byte\n";
      here = 1;
    }
    if (o.severo && !lay.fits()) {
      err << cmd << file << ": avviso: il file non sta sulla carta: " << lay.over_width
          << " righe più lunghe di " << o.carta.larghezza << ", " << lay.pages_over
          << " pagine con più di " << o.carta.righe << " righe\n";
      here = std::max(here, 1);
    }
    status = std::max(status, here);
  }
  return status;
}

}  // namespace tramuta
