// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/cells.h"

bool is_unicode_name(std::string_view name) { return name == unicode_name; }

int cell_of_dots(std::int32_t d) {
  if (d <= 0) return -1;
  int cell = 0;
  for (; d > 0; d /= 10) {
    int dot = d % 10;
    if (dot < 1 || dot > 8) return -1;
    cell |= 1 << (dot - 1);
  }
  return cell;
}

std::int32_t dots_of_cell(int cell) {
  std::int32_t d = 0;
  for (int dot = 1; dot <= 8; ++dot)
    if ((cell & (1 << (dot - 1))) != 0) d = d * 10 + dot;
  return d;
}
