// SPDX-License-Identifier: LGPL-2.1-or-later
// A code table as a liblouis display table (.dis) or a BRLTTY text table
// (.ttb): each byte's cell given to the character that the byte stands for
// in an 8-bit code page.
#ifndef TRAMUTEX_TABLES_EXPORTER_H_
#define TRAMUTEX_TABLES_EXPORTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/platform.h"
#include "tables/leggicod.h"

namespace tables::exporter {

enum class format { dis, ttb };

// An 8-bit code page both ways: chars[b] is the code point of byte b (-1:
// none), home[b] the byte that the code page writes for chars[b] (-1: none),
// which is b itself unless another byte stands for the same character.
struct code_page {
  std::array<std::int32_t, 256> chars{};
  std::array<int, 256> home{};
};

// The code page called name, as the host converts it; false with the reason.
bool load_code_page(std::string_view name, code_page& cp, records::platform::failure& reason);

// Why a byte could not be written.
enum class left_why {
  bad_dots,     // its dot code is not dots 1 to 8 in ascending order
  no_char,      // the code page has no character for it
  shared_char,  // its character is written as another byte (home)
  space,        // its character is the space, which the table leaves without dots
};

// A byte that could not be written, and why.
struct left_out {
  int byte;
  std::int32_t dots;
  left_why why;
  int home = -1;  // shared_char: the byte that the character is written as
};

struct result {
  std::string text;
  int written = 0;
  std::vector<left_out> left;
};

// The table kod (bytes 33..255) as text in the format f, with title and the
// name of its source in its opening comment, through the code page cp. A
// byte is written only when its character comes back to it through cp, so
// that the table read again gives the same map. A cell given to several
// bytes goes to each of their characters (a BRLTTY table defines the first
// with char, the rest with glyph). Lines end with LF.
result text(const codes& kod, std::string_view title, std::string_view source, format f,
            const code_page& cp);

}  // namespace tables::exporter

#endif  // TRAMUTEX_TABLES_EXPORTER_H_
