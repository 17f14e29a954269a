// SPDX-License-Identifier: LGPL-2.1-or-later
// The BRLTTY reader over arbitrary bytes laid as a text table, beside a
// subtable it may include; the checks are those of fuzz/import_fuzz.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::check_import(data, size, "t.ttb", "inc.tti",
                     "char a 1\nglyph b (12)\nalias \\xe0 a\nassign v x\ninclude t.ttb\n");
  return 0;
}
