#include "dialogue/names.h"
void name_output(field<128>&, field<128>&, std::int32_t&) {}
step ask_file(run_state&) { return step::next; }
