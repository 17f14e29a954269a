// SPDX-License-Identifier: LGPL-2.1-or-later
// The file-name dialogue.
#ifndef TRAMUTEX_DIALOGUE_NAMES_H_
#define TRAMUTEX_DIALOGUE_NAMES_H_

#include <cstdint>

#include "dialogue/run_state.h"
#include "records/field.h"

namespace dialogue {

// Asks for the file to convert until it exists. Returns step::input_ended
// when the console input ends.
step ask_file(run_state& s);

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_NAMES_H_
