// SPDX-License-Identifier: LGPL-2.1-or-later
// The liblouis reader over arbitrary bytes laid as a display table, beside a
// table it may include; the checks are those of fuzz/import_fuzz.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::check_import(data, size, "t.dis", "inc.uti",
                     "display a 1\nlowercase b 12\nuppercase \\x00C9 1578\ninclude t.dis\n");
  return 0;
}
