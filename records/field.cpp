// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/field.h"

#include <algorithm>
#include <cstring>

namespace records {

// Copies and compares blank-filled text with no padded temporary: compare reads a blank past the
// end of the shorter text, so "ab" equals "ab  ".
void fill_field(char* dst, std::size_t n, std::string_view s) {
  std::size_t k = std::min(n, s.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (k > 0) std::memcpy(dst, s.data(), k);
  if (n > k) std::memset(dst + k, ' ', n - k);
}

int compare(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace records
