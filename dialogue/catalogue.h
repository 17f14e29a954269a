// SPDX-License-Identifier: LGPL-2.1-or-later
// The code-table catalogue: the listing command and the reading of its
// listing file into numbered table names.
#ifndef TRAMUTEX_DIALOGUE_CATALOGUE_H_
#define TRAMUTEX_DIALOGUE_CATALOGUE_H_

#include <string>
#include <string_view>

#include "dialogue/run_state.h"

namespace dialogue {

// Has the listing of the current folder's code tables written to tabelle.txt.
// When it cannot be saved, writes " Attenzione: impossibile salvare il file
// tabelle.txt" and unsaved gets the listing made (empty otherwise).
void list_tables(std::string& unsaved);

// Reads the listing file tabelle.TXT of the current folder into cat, or,
// when unsaved is not empty, the listing held there, line by line alike.
void read_catalogue(catalogue& cat, std::string_view unsaved = {});

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_CATALOGUE_H_
