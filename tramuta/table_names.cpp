// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/table_names.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "records/platform.h"
#include "tables/importer.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"

// Where the installation puts the code tables: fixed when the programs are
// built, and relative to the folder of the programs.
#ifndef TRAMUTEX_TABELLE_DIR
#define TRAMUTEX_TABELLE_DIR ""
#endif
#ifndef TRAMUTEX_TABELLE_REL
#define TRAMUTEX_TABELLE_REL "tabelle"
#endif

namespace importer = tables::importer;
namespace platform = records::platform;

namespace tramuta {

const char* const empty_code_page =
    N_("--codifica vuota: ci vuole il nome di una codifica a 8 bit");

namespace {

// The text by which same_file compares names. weakly_canonical resolves links and dots in the part
// of the path that exists and accepts a missing rest, so an output not yet written has a key too.
// If either step fails, the host's form of the name is used as it is. Lowering makes ./P.cod and
// p.cod equal.
std::string key(const std::string& name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(host_name(name), ec);
  if (!ec) p = std::filesystem::weakly_canonical(p, ec);
  std::string k = ec ? host_name(name) : p.generic_string();
  for (char& c : k) c = platform::ascii_lower(c);
  return k;
}

bool has_folder(const std::string& name) { return name.find_first_of("/\\") != std::string::npos; }

// The first of folders that holds name as a regular file; name when none.
std::string first_in(const std::vector<std::string>& folders, const std::string& name) {
  // Anything of that name in the current folder ends the search, even if it is not a regular file,
  // while the folders below must hold a regular file.
  if (name.empty() || has_folder(name) || entry_of(name) != platform::entry::none) return name;
  for (const std::string& f : folders) {
    // "" stands for the current folder, which the test above has already covered.
    if (f.empty()) continue;
    std::string p = in_folder(f, name);
    if (entry_of(p) == platform::entry::file) return p;
  }
  return name;
}

// Where liblouis and BRLTTY put their tables when they are installed.
const char* const louis_installed[] = {"/usr/share/liblouis/tables",
                                       "/usr/local/share/liblouis/tables"};
const char* const brltty_installed[] = {"/etc/brltty/Text", "/usr/share/brltty/Text"};

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return key(a) == key(b); }

std::vector<std::string> env_folders(const char* var, char sep) {
  std::vector<std::string> r;
  const char* v = std::getenv(var);
  if (v == nullptr) return r;
  if (sep == 0) sep = platform::folder_list_separator();
  std::string_view s = v;
  std::size_t start = 0;
  // The bound is <= because start moves one past each separator and ends at size() + 1 after the
  // last piece. With ':' as separator, "a::b" gives a and b: the empty piece has cut == start and
  // is dropped. An empty variable gives no folders, like one that is not set.
  while (start <= s.size()) {
    std::size_t cut = s.find(sep, start);
    if (cut == std::string_view::npos) cut = s.size();
    if (cut > start) r.emplace_back(s.substr(start, cut - start));
    start = cut + 1;
  }
  return r;
}

// Both find_code_table and tabelle take their folders from here, so changing the order changes
// which table a bare name opens and which ones the listing marks as hidden.
std::vector<std::string> code_table_folders() {
  std::vector<std::string> r{""};
  for (std::string& f : env_folders("TRAMUTEX_TABELLE")) r.push_back(std::move(f));
  r.push_back(platform::installed_folder(TRAMUTEX_TABELLE_DIR, TRAMUTEX_TABELLE_REL));
  return r;
}

std::string find_code_table(const std::string& name) {
  return first_in(code_table_folders(), name);
}

std::string find_public_table(const std::string& name) {
  std::vector<std::string> folders;
  // The name alone chooses the format, before any file is opened, and with it the variable and the
  // installed folders to search.
  if (importer::format_of(name) == importer::format::brltty) {
    for (const std::string& f : env_folders("BRLTTY_TABLES_DIRECTORY")) {
      // Each folder's Text subfolder comes before the folder itself, so the variable may name
      // either the parent or the folder that holds the tables.
      folders.push_back(in_folder(f, "Text"));
      folders.push_back(f);
    }
    folders.insert(folders.end(), std::begin(brltty_installed), std::end(brltty_installed));
  } else {
    // liblouis separates the folders of its variable with commas.
    folders = env_folders("LOUIS_TABLEPATH", ',');
    folders.insert(folders.end(), std::begin(louis_installed), std::end(louis_installed));
  }
  return first_in(folders, name);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  // A separator already at the end is kept, so "uno/" and "uno" both give "uno/b.cod".
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}  // namespace tramuta
