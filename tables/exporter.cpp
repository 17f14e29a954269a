// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/exporter.h"

#include <bitset>
#include <cstdio>
#include <vector>

#include "records/platform.h"
#include "tables/public_table.h"

namespace platform = records::platform;

namespace tables::exporter {

namespace {

// Writes a code table as text for liblouis or BRLTTY, keeping only bytes that can be read back to
// the same place. load_code_page comes first and fills both directions of the code page; text then
// uses chars to find a byte's character and home to see whether that character returns to it. Each
// byte with a cell ends either in the text or in left with a reason.
std::string hex(const char* form, std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, form, static_cast<unsigned>(v));
  return buf;
}

// A comment line's text: what cannot be a line end or a control.
std::string comment(std::string_view s) {
  std::string r;
  // A line feed in a title must not survive: what follows it would stand on a line without # and
  // be read as part of the table.
  for (char c : s) r += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  return r;
}

}  // namespace

// Decodes all bytes, then encodes the characters found and notes where each lands. On false cp may
// be half filled, so it is not to be used.
bool load_code_page(std::string_view name, code_page& cp, platform::failure& reason) {
  if (!platform::decode_code_page(name, cp.chars, reason)) return false;
  std::vector<char32_t> chars;
  // of[i] is the byte that gave chars[i]; the encoder's answers come back in that same order.
  std::vector<int> of;
  for (int b = 0; b < 256; ++b)
    if (cp.chars[b] >= 0) {
      chars.push_back(static_cast<char32_t>(cp.chars[b]));
      of.push_back(b);
    }
  std::vector<int> bytes;
  if (!platform::encode_code_page(name, chars, bytes, reason)) return false;
  cp.home.fill(-1);
  for (std::size_t i = 0; i < of.size(); ++i) cp.home[of[i]] = bytes[i];
  return true;
}

result text(const codes& kod, std::string_view title, std::string_view source, format f,
            const code_page& cp) {
  const std::array<std::int32_t, 256>& chars = cp.chars;
  result r;
  std::string& t = r.text;
  if (f == format::dis) {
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
      r.left.push_back({b, kod[b], left_why::bad_dots});
      continue;
    }
    std::int32_t u = chars[b];
    if (u < 0) {
      r.left.push_back({b, kod[b], left_why::no_char});
      continue;
    }
    // The header has already defined the space, so a second line for it would contradict the
    // first.
    if (u == 0x20) {
      r.left.push_back({b, kod[b], left_why::space});
      continue;
    }
    if (cp.home[b] != b) {
      r.left.push_back({b, kod[b], left_why::shared_char, cp.home[b]});
      continue;
    }
    std::string dots = std::to_string(kod[b]);
    if (f == format::dis) {
      t += "display " + (u > 0xffff ? hex("\\y%05X", u) : hex("\\x%04X", u)) + " " + dots + "\n";
    } else {
      // With cell 1 on bytes 65 and 68 in ISO-8859-1, U+0041 gets char and U+0044 gets glyph.
      const char* word = used[c] ? "glyph" : "char";
      t += std::string(word) + " " + (u > 0xffff ? hex("\\U%08X", u) : hex("\\u%04X", u)) + " " +
           dots + "\n";
      used[c] = true;
    }
    ++r.written;
  }
  return r;
}

}  // namespace tables::exporter
