// SPDX-License-Identifier: LGPL-2.1-or-later
// The table choice: the remembered pair offered for confirmation, or the
// table list and two table numbers.
#ifndef TRAMUTEX_DIALOGUE_CHOICE_H_
#define TRAMUTEX_DIALOGUE_CHOICE_H_

#include "dialogue/run_state.h"

namespace dialogue {

// Settles s.pair from the remembered pair and s.cat; saves a newly chosen
// pair. Returns step::input_ended when the console input ends, and
// step::close_failed, after the table list's heading and the error line,
// when the catalogue holds no table.
step choose_tables(run_state& s);

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_CHOICE_H_
