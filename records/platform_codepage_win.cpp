// SPDX-License-Identifier: LGPL-2.1-or-later
// Eight-bit code pages on Windows hosts, converted by the code-page functions.
#include <windows.h>

#include <string>

#include "records/platform.h"
#include "records/platform_host.h"

namespace records::platform {

namespace {

// The Windows code page number of a code page name; 0 when unknown.
UINT code_page_number(std::string_view name) {
  const host::code_page* p = host::known_code_page(name);
  return p != nullptr ? p->windows : 0;
}

}  // namespace

bool encode_code_page(std::string_view name, const std::vector<char32_t>& chars,
                      std::vector<int>& bytes, failure& reason) {
  UINT cp = code_page_number(name);
  // Zero has to be refused because Windows takes it as CP_ACP, the system's own ANSI page, and an
  // unknown name would then convert by the host's settings.
  if (cp == 0 || !IsValidCodePage(cp)) {
    reason = failure_as(why::code_page);
    return false;
  }
  // An entry stays -1 unless its character converts; such a character does not make the call fail.
  bytes.assign(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    wchar_t w[2];
    int n = 1;
    if (c >= 0x110000 || (c >= 0xd800 && c < 0xe000)) continue;
    if (c >= 0x10000) {
      // Past U+FFFF a surrogate pair is needed: U+1F600 leaves 0xf600, which gives 0xd83d and
      // 0xde00.
      w[0] = static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
      w[1] = static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
      n = 2;
    } else {
      w[0] = static_cast<wchar_t>(c);
    }
    char out[8];
    BOOL defaulted = FALSE;
    int m =
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, n, out, sizeof out, nullptr, &defaulted);
    // A substituted default character or a longer sequence leaves -1. The unsigned cast keeps byte
    // 0xff at 255, distinct from that mark.
    if (m == 1 && !defaulted) bytes[i] = static_cast<unsigned char>(out[0]);
  }
  return true;
}

bool decode_code_page(std::string_view name, std::array<std::int32_t, 256>& chars,
                      failure& reason) {
  UINT cp = code_page_number(name);
  if (cp == 0 || !IsValidCodePage(cp)) {
    reason = failure_as(why::code_page);
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    wchar_t w[4];
    // With this flag a byte that is invalid in the page returns 0 instead of a replacement
    // character, so its entry becomes -1.
    int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &in, 1, w, 4);
    chars[b] = n == 1 ? static_cast<std::int32_t>(w[0]) : -1;
  }
  return true;
}

}  // namespace records::platform
