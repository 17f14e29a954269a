// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta tabelle: the code tables that a bare name finds, with their titles
// and folders, in the order in which they are looked for.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "records/platform.h"
#include "tables/public_table.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/messages.h"
#include "tramuta/table_names.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;

namespace tramuta {

namespace {

// True for a name ending in .cod in any letter case, with at least one character before the dot:
// ".cod" alone has 4 characters and fails the length test, which also keeps size() - 4 from
// wrapping on shorter names.
bool is_cod(const std::string& name) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = platform::ascii_lower(c);
  return tail == ".cod";
}

// The .cod files of a folder ("" for the current one), sorted by name.
std::vector<std::string> tables_of(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> r;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(host_name(folder)), ec);
  // Errors go into ec instead of being thrown. A folder that cannot be opened, such as a missing
  // one listed in TRAMUTEX_TABELLE, gives an empty list, and an error midway keeps the names
  // already read.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_cod(name) && entry_of(in_folder(folder, name)) == platform::entry::file)
      r.push_back(name);
  }
  // Directory iteration has no fixed order, so the sort keeps the listing the same from run to
  // run. It compares bytes, which puts capitals before small letters.
  std::sort(r.begin(), r.end());
  return r;
}

// The title that the first line of a code table gives ("1 'Titolo'"), as
// UTF-8 (shown_title); "" when it has none.
std::string title_of(const std::string& path) {
  platform::failure reason;
  std::FILE* f = platform::open_read(platform::os_name(path), reason);
  if (f == nullptr) return {};
  // Only the first 256 bytes are looked at, so a longer first line has its title cut there.
  char buf[256];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::string line(buf, n);
  line = line.substr(0, line.find_first_of("\r\n"));
  // p == 0 means that the line does not begin with a number; npos means that it is empty or holds
  // digits alone, like "1" in the tests' senza.cod. Neither has a title.
  std::size_t p = line.find_first_not_of("0123456789");
  if (p == 0 || p == std::string::npos) return {};
  p = line.find_first_not_of(" \t,", p);
  if (p == std::string::npos) return {};
  std::string t;
  // A quoted title runs to the next quote of the same kind, or to the end of the line when there
  // is none. In "1 'B uno'" p is 2 and close is 8, so 5 characters are taken from position 3: B
  // uno.
  if (line[p] == '\'' || line[p] == '"') {
    std::size_t close = line.find(line[p], p + 1);
    t = line.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
  } else {
    t = line.substr(p);
  }
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  return shown_title(t);
}

}  // namespace

const char* const tabelle_help =
    N_("Un nome di tabella senza cartella (-d braille-ascii.cod) si cerca nella cartella\n"
       "corrente, poi nelle cartelle di TRAMUTEX_TABELLE, poi in quella installata.\n"
       "Una riga per tabella: nome, titolo, cartella; \"coperta\" quando un nome uguale\n"
       "viene prima.\n"
       "\n"
       "Esempi:\n"
       "  tramuta tabelle\n"
       "  TRAMUTEX_TABELLE=~/tabelle tramuta tabelle\n"
       "\n"
       "Stato di uscita: 0 trovata almeno una tabella; 1 nessuna tabella trovata.\n");

runner setup_tabelle(CLI::App&) {
  return [](messages& m) { return tabelle(m); };
}

int tabelle(messages& m) {
  std::ostream& out = m.out();
  std::set<std::string> seen;  // the names found so far, case-blind
  std::string looked;
  long found = 0;
  for (const std::string& folder : code_table_folders()) {
    std::string shown = folder.empty() ? "." : folder;
    looked += (looked.empty() ? "" : ", ") + shown_name(shown);
    for (const std::string& name : tables_of(folder)) {
      std::string key = name;
      for (char& c : key) c = platform::ascii_lower(c);
      // insert() reports false when the key is already there: with uno/b.cod listed first,
      // due/B.COD is hidden. Hidden tables are still printed and counted.
      bool hidden = !seen.insert(key).second;
      std::string title = title_of(in_folder(folder, name));
      out << shown_name(name) << ": " << (title.empty() ? _("(senza titolo)") : "\"" + title + "\"")
          << " (" << shown_name(shown) << (hidden ? _(", coperta") : "") << ")\n";
      ++found;
    }
  }
  // Flushing first lets a failed write show in the stream's state, which the last return turns
  // into status 1.
  out.flush();
  if (found == 0) {
    m.error("", format(_("nessuna tabella dei codici trovata in: %1"), looked));
    return 1;
  }
  return out ? 0 : 1;
}

}  // namespace tramuta
