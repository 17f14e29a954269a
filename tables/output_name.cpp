// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/output_name.h"

#include <string_view>

using records::above_blank;
using records::field;

namespace tables {

namespace {

// Writes text into f from position pos (counted from 1) on, as far as f goes.
template <std::size_t N>
void put_at(field<N>& f, long pos, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    long p = pos + static_cast<long>(i);
    if (p >= 1 && p <= static_cast<long>(N)) f.c[static_cast<std::size_t>(p - 1)] = text[i];
  }
}

}  // namespace

void name_output(field<128>& source, field<128>& output, std::int32_t& output_len) {
  output = source;
  long dot = 0, visible = 0;
  for (long p = scanned_width; p >= 1; --p) {
    char c = source.at(p);
    if (c == '.') {
      dot = p;
      break;
    }
    if (above_blank(c) && visible == 0) visible = p;
    if (is_separator(c)) break;  // a dot of the folder part is no extension
  }
  long ext = dot;
  if (dot == 0) {
    ext = visible + 1;
    put_at(source, ext, ".bra");
  }
  put_at(output, ext, "-cnv.txt");
  for (long p = ext + 8; p <= static_cast<long>(output.size()); ++p)
    output.c[static_cast<std::size_t>(p - 1)] = ' ';
  long len = ext + 7;
  output_len =
      static_cast<std::int32_t>(len < static_cast<long>(output.size()) ? len : output.size());
}

}  // namespace tables
