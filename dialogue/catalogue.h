// The code-table catalogue: the listing command and the reading of its
// listing file into numbered table names.
#ifndef TRAMUTEX_DIALOGUE_CATALOGUE_H_
#define TRAMUTEX_DIALOGUE_CATALOGUE_H_

#include "dialogue/run_state.h"

// Has the listing of the current folder's code tables written to tabelle.txt.
void list_tables();

// Reads the listing file tabelle.TXT of the current folder into cat.
void read_catalogue(catalogue& cat);

#endif  // TRAMUTEX_DIALOGUE_CATALOGUE_H_
