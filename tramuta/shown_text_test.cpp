// SPDX-License-Identifier: LGPL-2.1-or-later
// Names and titles as the UTF-8 that tramuta writes: a name from the host
// and a table's title in its own bytes.
#include <gtest/gtest.h>

#include <string>

#include "records/platform.h"
#include "tramuta/inputs.h"

namespace platform = records::platform;

namespace tramuta {
namespace {

struct text_row {
  const char* given;
  const char* shown;
};

#ifndef _WIN32
// On POSIX a name is bytes: valid UTF-8 passes, every byte that starts no
// valid sequence becomes U+FFFD.
TEST(ShownName, ValidUtf8PassesAndOtherBytesBecomeTheReplacementCharacter) {
  const text_row rows[] = {
      {"dante.brf", "dante.brf"},
      {"cartella\\caff\xC3\xA8.brf", "cartella\\caff\xC3\xA8.brf"},              // UTF-8 as it is
      {"\xE2\xA0\x81\xF0\x9F\x98\x80", "\xE2\xA0\x81\xF0\x9F\x98\x80"},          // 3 and 4 bytes
      {"caff\xE8.brf", "caff\xEF\xBF\xBD.brf"},                                  // Latin-1 byte
      {"a\xC3", "a\xEF\xBF\xBD"},                                                // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\x80x\xFF", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const text_row& r : rows) {
    EXPECT_EQ(shown_name(r.given), r.shown) << r.given;
    EXPECT_EQ(platform::display_name(r.given), r.shown) << r.given;
  }
}
#endif

// A title that is valid UTF-8 stays; any other is read as code page 1252,
// whose five holes read as Latin-1.
TEST(ShownTitle, Utf8StaysOtherTitlesReadAsCodePage1252) {
  const text_row rows[] = {
      {"Braille italiano", "Braille italiano"},
      {"Caff\xC3\xA8 \xE2\x82\xAC", "Caff\xC3\xA8 \xE2\x82\xAC"},  // UTF-8 already
      {"Caff\xE8", "Caff\xC3\xA8"},                                // Latin-1 e grave
      {"\x80 \x93x\x94 \x9F", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC5\xB8"},  // cp1252 only
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},        // its holes
      {"Caff\xC3\xA8 \xE8", "Caff\xC3\x83\xC2\xA8 \xC3\xA8"},  // mixed: all bytes as cp1252
      {"", ""},
  };
  for (const text_row& r : rows) EXPECT_EQ(shown_title(r.given), r.shown) << r.given;
}

}  // namespace
}  // namespace tramuta
