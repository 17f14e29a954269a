// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/scrivicod.h"

#include "records/units.h"

namespace platform = records::platform;
using records::close_unit;
using records::io;
using records::kind;
using records::put_bytes;
using records::unit_reason;

namespace tables {

// Builds a code table's text in memory, its title quoted for the header, and separately writes any
// finished text to a file through a numbered unit, reporting failure by a flag and a reason.
std::string quoted_title(std::string_view title) {
  bool apostrophe = title.find('\'') != std::string_view::npos;
  bool quote = title.find('"') != std::string_view::npos;
  if (apostrophe && !quote) return "\"" + std::string(title) + "\"";
  std::string r = "'";
  for (char c : title) {
    r += c;
    // Reached with an apostrophe only when the title also holds a double quote: d'"x" becomes
    // 'd''"x"'.
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

std::string cod_text(int number, std::string_view title, const codes& kod) {
  std::string r = std::to_string(number) + " " + quoted_title(title) + "\r\n";
  // With kod[65] = 1 as the sole entry, this adds just "65 1".
  for (int b = 33; b <= 255; ++b)
    if (kod[b] != 0) r += std::to_string(b) + " " + std::to_string(kod[b]) + "\r\n";
  return r;
}

bool write_whole(int u, std::string_view name, std::string_view text, platform::failure& reason) {
  if (open_write(u, name, kind::text) != io::ok) {
    reason = unit_reason(u);
    return false;
  }
  put_bytes(u, text);
  // The result of put_bytes is not looked at, so true rests on the open and this close.
  if (close_unit(u) != io::ok) {
    reason = unit_reason(u);
    return false;
  }
  return true;
}

}  // namespace tables
