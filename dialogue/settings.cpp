#include "dialogue/settings.h"
void read_pair(run_state&) {}
void read_folder(run_state&) {}
void write_folder(const run_state&) {}
void write_pair(const run_state&) {}
