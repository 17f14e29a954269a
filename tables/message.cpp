// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/message.h"

#include <cstring>
#include <ostream>

namespace tables {

std::string put_values(std::string_view text, const std::string* values, std::size_t n) {
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto k = static_cast<std::size_t>(text[i + 1] - '1');
      // A number beyond the values falls through and is copied as it stands: with one value, "%2"
      // stays. Only one digit is read, so "%12" is the first value followed by a 2.
      if (k < n) {
        r += values[k];
        ++i;
        continue;
      }
    }
    r += c;
  }
  return r;
}

std::string italian_text(const message& m) {
  return put_values(m.format, m.values.data(), m.values.size());
}

bool operator<(const message& a, const message& b) {
  if (a.values != b.values) return a.values < b.values;
  // Compares the characters, not the pointers, since equal literals may lie at different
  // addresses; operator== does the same, so the two agree.
  return std::strcmp(a.format, b.format) < 0;
}

bool operator==(const message& a, const message& b) {
  return std::strcmp(a.format, b.format) == 0 && a.values == b.values;
}

std::ostream& operator<<(std::ostream& out, const message& m) { return out << italian_text(m); }

}  // namespace tables
