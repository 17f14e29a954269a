// SPDX-License-Identifier: LGPL-2.1-or-later
// The remembered settings: the folder file tramutex.pth (working folder and
// remembered name) and the pair file tramutex.t12 (the last table pair), in
// the current folder.
#ifndef TRAMUTEX_DIALOGUE_SETTINGS_H_
#define TRAMUTEX_DIALOGUE_SETTINGS_H_

#include <cstdint>

#include "dialogue/run_state.h"

namespace dialogue {

// Reads the pair file into s.pair; deletes a file that ends early or cannot
// be read, leaving 0 and 0.
void read_pair(run_state& s);

// Reads the folder file into the folder, name and their lengths, and writes
// the working-folder line when the file is valid; deletes it otherwise, and
// then leaves the defaults (lengths 0, folder and name blank).
void read_folder(run_state& s);

// Rewrites the folder file with the four values; on failure warns and goes on.
void write_folder(const run_state& s);

// Rewrites the pair file with s.pair; on failure warns and goes on.
void write_pair(const run_state& s);

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_SETTINGS_H_
