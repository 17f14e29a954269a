// SPDX-License-Identifier: LGPL-2.1-or-later
// The console lines of the engine's steps in the interactive program: the
// map's unmatched dot codes, a failed table load and the end of the pass.
#ifndef TRAMUTEX_DIALOGUE_REPORTS_H_
#define TRAMUTEX_DIALOGUE_REPORTS_H_

#include <string_view>

#include "records/field.h"
#include "tables/convert.h"
#include "tables/leggicod.h"

namespace dialogue {

// build_kod that writes the console line " Non trovata la corrispondenza
// del codice dei punti Braille " for each unmatched dot code.
void build_kod_and_say(const tables::codes& kod1, const tables::codes& kod2, tables::codes& kod);

// Writes the report of a failed load to the console: the irregular-line
// report, or the line that says the table could not be opened.
void report_load(const tables::load_result& r, const records::field<32>& name);

// Writes the console lines that close a pass: " Creato il file " and the
// blank line, or the error lines of a failed one.
void report_pass(const tables::pass_result& r, std::string_view source, std::string_view output);

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_REPORTS_H_
