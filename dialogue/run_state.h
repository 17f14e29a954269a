// SPDX-License-Identifier: LGPL-2.1-or-later
// The state of one run, owned by the run driver for the whole run, and what
// a phase tells the driver when it ends.
#ifndef TRAMUTEX_DIALOGUE_RUN_STATE_H_
#define TRAMUTEX_DIALOGUE_RUN_STATE_H_

#include <cstdint>

#include "records/field.h"
#include "tables/leggicod.h"

namespace dialogue {

constexpr int max_tables = 100;

// The numbered list of code tables, from 1 to count.
struct catalogue {
  std::int32_t count = 0;
  records::field<32> names[max_tables + 1];  // names[0] unused
};

struct run_state {
  std::int32_t pair[2] = {0, 0};  // source and target table number; 0 = none
  records::field<128> folder;     // working folder, ends with a separator
  std::int32_t folder_len = 0;
  records::field<128> name;  // remembered name, no separator
  std::int32_t name_len = 0;
  records::field<128> reply;
  records::field<128> source;
  records::field<128> output;
  std::int32_t output_len = 0;
  catalogue cat;
  tables::codes kod1 = {};
  tables::codes kod2 = {};
  tables::codes kod = {};
};

// How a phase ended: go on with the next one, go straight to the closing
// prompt (with the exit status the run has earned), or stop at once because
// the console input ended.
enum class step { next, close, close_failed, input_ended };

}  // namespace dialogue

#endif  // TRAMUTEX_DIALOGUE_RUN_STATE_H_
