// SPDX-License-Identifier: LGPL-2.1-or-later
// The small code tables that the end-to-end rows of tramuta share.
#ifndef TRAMUTEX_TESTS_TRAMUTA_ROWS_H_
#define TRAMUTEX_TESTS_TRAMUTA_ROWS_H_

#include <string>

#include "tests/e2e.h"

namespace tramuta_rows {

// In a.cod the bytes 65 and 97 share the cell 1, and 67 has the cell 14 that
// b.cod lacks; 120 has no cell in a.cod.
inline const std::string table_a = "1 'alfa'\r\n65 1\r\n66 12\r\n67 14\r\n68 145\r\n97 1\r\n";
inline const std::string table_b = "2 beta\n33 1\n34 12\n35 145\n";
inline const e2e::file a_cod{"a.cod", table_a};
inline const e2e::file b_cod{"b.cod", table_b};

// A table of the 26 small letters with their usual cells; swapped: x and q
// on each other's cells.
inline std::string letters_table(bool swapped) {
  const char* dots[] = {"1",   "12",   "14",  "145",  "15",   "124",  "1245",  "125",   "24",
                        "245", "13",   "123", "134",  "1345", "135",  "1234",  "12345", "1235",
                        "234", "2345", "136", "1236", "2456", "1346", "13456", "1356"};
  std::string t = "1 lettere\n";
  for (int c = 'a'; c <= 'z'; ++c) {
    int from = c;
    if (swapped && (c == 'x' || c == 'q')) from = c == 'x' ? 'q' : 'x';
    t += std::to_string(c) + " " + dots[from - 'a'] + "\n";
  }
  return t;
}

// A BRLTTY text table, the code table that importa makes of it, and the
// liblouis and BRLTTY tables that esporta makes of that.
inline const std::string ttb =
    "# BRLTTY Text Table - Prova\n"
    "char a 1\nchar b (12)\nalias \\xe0 a\nchar \\u2018 6\nchar \\s 0\nchar \\x7f 78\n";

inline const std::string cod = "1 'Prova'\r\n97 1\r\n98 12\r\n127 78\r\n224 1\r\n";

inline const std::string dis =
    "# liblouis: Prova\n#\n# Display table made by tramuta esporta from p.cod\n\n"
    "display \\s 0\ndisplay \\x0061 1\ndisplay \\x0062 12\ndisplay \\x007F 78\n"
    "display \\x00E0 1\n";

inline const std::string ttb_out =
    "# BRLTTY Text Table - Prova\n#\n# Made by tramuta esporta from p.cod\n\n"
    "char \\s 0\nchar \\u0061 1\nchar \\u0062 12\nchar \\u007F 78\nglyph \\u00E0 1\n";

}  // namespace tramuta_rows

#endif  // TRAMUTEX_TESTS_TRAMUTA_ROWS_H_
