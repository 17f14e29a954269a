// SPDX-License-Identifier: LGPL-2.1-or-later
// The run driver: one start of the program, from the banner to the closing
// prompt.
#ifndef TRAMUTEX_DIALOGUE_DRIVER_H_
#define TRAMUTEX_DIALOGUE_DRIVER_H_

namespace dialogue {

// Runs the phases of one conversion in their fixed order. Returns the exit
// status: 0 on the paths that reach the closing prompt normally, 1 when a
// file could not be opened or written, or when the console input ended
// before the closing prompt.
int run();

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_DRIVER_H_
