// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/esporta.h"

#include <bitset>
#include <cstdio>

#include "tables/fonte.h"

namespace esporta {

namespace {

// Writes a code table as text for liblouis or BRLTTY, one line for each byte from 33 to 255 that
// has both a usable cell and a character. text puts the header and the space's line first, then
// sorts each byte with a cell into a written line or an entry in left, checking the dots before
// the character.
std::string hex(const char* form, std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, form, static_cast<unsigned>(v));
  return buf;
}

// A comment line's text: what cannot be a line end or a control.
std::string comment(std::string_view s) {
  std::string r;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would count as negative, so
  // below 32, and accented letters would turn into spaces.
  for (char c : s) r += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  return r;
}

}  // namespace

result text(const codes& kod, std::string_view title, std::string_view source, formato f,
            const std::array<std::int32_t, 256>& chars) {
  result r;
  std::string& t = r.text;
  if (f == formato::dis) {
    t += "# liblouis: " + comment(title) + "\n";
    t += "#\n# Display table made by tramuta esporta from " + comment(source) + "\n\n";
    t += "display \\s 0\n";
  } else {
    t += "# BRLTTY Text Table - " + comment(title) + "\n";
    t += "#\n# Made by tramuta esporta from " + comment(source) + "\n\n";
    t += "char \\s 0\n";
  }
  std::bitset<256> used;
  for (int b = 33; b <= 255; ++b) {
    if (kod[b] == 0) continue;
    int c = cell_of_ascending_dots(kod[b]);
    if (c < 0) {
      r.left.push_back({b, kod[b], true});
      continue;
    }
    std::int32_t u = chars[b];
    if (u < 0) {
      r.left.push_back({b, kod[b], false});
      continue;
    }
    std::string dots = std::to_string(kod[b]);
    if (f == formato::dis) {
      t += "display " + (u > 0xffff ? hex("\\y%05X", u) : hex("\\x%04X", u)) + " " + dots + "\n";
    } else {
      const char* word = used[c] ? "glyph" : "char";
      t += std::string(word) + " " + (u > 0xffff ? hex("\\U%08X", u) : hex("\\u%04X", u)) + " " +
           dots + "\n";
      used[c] = true;
    }
    ++r.written;
  }
  return r;
}

}  // namespace esporta
