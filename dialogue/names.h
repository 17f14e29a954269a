// SPDX-License-Identifier: LGPL-2.1-or-later
// The file-name dialogue and the naming of the output file.
#ifndef TRAMUTEX_DIALOGUE_NAMES_H_
#define TRAMUTEX_DIALOGUE_NAMES_H_

#include <cstdint>

#include "dialogue/run_state.h"
#include "records/field.h"

// Adds ".bra" to a source name whose last component (after its last
// backslash, within positions 1 to 122) has no "." and derives the output
// name: the source name up to its extension, then "-cnv.txt"; output_len the
// number of its significant characters. A "." of the folder part is never
// taken as the extension dot.
void name_output(field<128>& source, field<128>& output, std::int32_t& output_len);

// Asks for the file to convert until it exists. Returns step::input_ended
// when the console input ends.
step ask_file(run_state& s);

#endif  // TRAMUTEX_DIALOGUE_NAMES_H_
