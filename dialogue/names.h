// The file-name dialogue and the naming of the output file.
#ifndef TRAMUTEX_DIALOGUE_NAMES_H_
#define TRAMUTEX_DIALOGUE_NAMES_H_

#include <cstdint>

#include "dialogue/run_state.h"
#include "records/field.h"

// Adds ".bra" to a source name without "." in positions 1 to 122 and derives
// the output name: the source name up to its extension, then "-cnv.txt";
// output_len the number of its significant characters.
void name_output(field<128>& source, field<128>& output, std::int32_t& output_len);

// Asks for the file to convert until it exists. Returns step::input_ended
// when the console input ends.
step ask_file(run_state& s);

#endif  // TRAMUTEX_DIALOGUE_NAMES_H_
