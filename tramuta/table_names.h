// SPDX-License-Identifier: LGPL-2.1-or-later
// Where tramuta finds the tables named on its command line. A name without a
// folder that is not in the current folder is looked for, as liblouis and
// BRLTTY look for theirs: a code table in the folders of TRAMUTEX_TABELLE,
// then in the folder installed with the programs; a liblouis table in the
// folders of LOUIS_TABLEPATH, then where liblouis is installed; a BRLTTY
// table in the Text folder of BRLTTY_TABLES_DIRECTORY's folders, then where
// BRLTTY is installed. Also: when two names are one file.
#ifndef TRAMUTEX_TRAMUTA_TABLE_NAMES_H_
#define TRAMUTEX_TRAMUTA_TABLE_NAMES_H_

#include <string>
#include <vector>

namespace tramuta {

// The error for --codifica given as "".
extern const char* const empty_code_page;

// True when the two names are one file, as the host resolves them.
bool same_file(const std::string& a, const std::string& b);

// The folders of a list in the environment variable var (separated as the
// host separates them, or by sep when it is not 0), in order, empty ones left
// out; none when var is not set.
std::vector<std::string> env_folders(const char* var, char sep = 0);

// Where code tables are looked for, in order: "" (the current folder), the
// folders of TRAMUTEX_TABELLE, the installed folder.
std::vector<std::string> code_table_folders();

// The name by which a code table is opened: the name itself when it has a
// folder or is in the current folder, else the first folder's file of that
// name; the name itself when no folder has it.
std::string find_code_table(const std::string& name);

// The same for a liblouis or BRLTTY table (by its extension, as importa
// reads it).
std::string find_public_table(const std::string& name);

// name within folder ("" for the current folder).
std::string in_folder(const std::string& folder, const std::string& name);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_TABLE_NAMES_H_
