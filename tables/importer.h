// SPDX-License-Identifier: LGPL-2.1-or-later
// A public braille table (liblouis or BRLTTY) as a code table: each
// character's cell put on the byte that stands for it in an 8-bit code page.
#ifndef TRAMUTEX_TABLES_IMPORTER_H_
#define TRAMUTEX_TABLES_IMPORTER_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/platform.h"
#include "tables/leggicod.h"
#include "tables/public_table.h"

namespace tables::importer {

enum class format { louis, brltty };

// The file name without its folder and its last extension.
std::string without_extension(const std::string& name);

// The format of a table file by its extension: .ttb and .tti are BRLTTY's,
// every other name liblouis's.
format format_of(const std::string& path);

// Why a character of the table got no byte.
enum class left_why {
  not_in_code_page,  // the code page has no byte for it
  no_dots,           // its cell has no dots
  control,           // its byte is 0 to 32, which passes unchanged
  c1_alias,          // a C1 control code (U+0080..U+009F) with only an alias's cell
  virtual_dots,      // its cell has liblouis's virtual dots
  shadowed,          // another character of the table holds its byte
};
constexpr int left_kinds = 6;

struct left_out {
  char32_t c;
  left_why why;
};

// Two characters with different cells on one byte.
struct clash {
  int byte;
  char32_t first, second;
  public_table::cell first_dots, second_dots;
};

struct options {
  std::vector<std::string> tables;
  // When given, one for each table: the table is read from the streams it
  // gives (the files it includes by their names).
  std::vector<records::platform::stream_opener> streams;
  std::string codifica = "ISO-8859-1";
  std::vector<std::string> louis_folders;  // after LOUIS_TABLEPATH
};

struct result {
  bool read = false;                  // every table given could be opened
  bool code_page = false;             // the host knows the code page
  records::platform::failure reason;  // !code_page: why
  long errors = 0;                    // errors of the tables' lines, and clashes
  codes kod{};                        // bytes 33..255 with their dot codes
  int with_cell = 0;                  // bytes with a cell
  std::vector<left_out> left;
  std::vector<clash> clashes;
  std::map<public_table::message, long> skipped;  // as in public_table::char_table
  std::string title;                              // the first table's own title, or its file name
};

// Reads the tables in order (a character keeps the cell of the first table
// that gives it one) and maps their characters to bytes through the code
// page. Findings about the tables' lines go to s.
result run(const options& o, const public_table::sink& s);

// A short Italian phrase for a reason (marked for the catalogue).
const char* why_text(left_why w);

}  // namespace tables::importer

#endif  // TRAMUTEX_TABLES_IMPORTER_H_
