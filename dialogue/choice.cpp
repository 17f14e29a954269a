#include "dialogue/choice.h"
step choose_tables(run_state&) { return step::next; }
