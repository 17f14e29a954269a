// SPDX-License-Identifier: LGPL-2.1-or-later
// Code-table files: a header line (a number and the table's title), then code
// lines pairing a byte code with its dot code. Read byte by byte through the
// block reader.
#ifndef TRAMUTEX_TABLES_LEGGICOD_H_
#define TRAMUTEX_TABLES_LEGGICOD_H_

#include <cstdint>
#include <string_view>

#include "records/field.h"
#include "records/platform.h"

// A table of 256 entries indexed by byte code 1 to 256; entry 0 is there so
// that a byte 0 can be looked up too, and always holds 0.
using codes = std::int32_t[257];

// The most bytes read for one line, its line feed included.
constexpr int max_code_line = 80;

// Reads one line of the block file on unit u: n the first number, d the
// last number after it (0 when missing), last the last byte read (10 at the
// end of a line, 26 at the end of the data, else the 80th byte of a cut
// line). A number of more than nine digits sets n and d to 0, which makes the
// line irregular.
void leggicod(int u, std::int32_t& n, std::int32_t& d, std::int32_t& last);

// How loading a table ended.
enum class load_status { ok, irregular, cannot_open };

struct load_result {
  load_status status = load_status::ok;
  std::int64_t line = 0;     // irregular: the number of the irregular line (files of any size)
  platform::failure reason;  // cannot_open: why
};

// Loads the code-table file named by name (its trailing blanks removed) into
// kod on unit 1: entries 33 to 255 from its code lines, all others 0; after
// an irregular line every entry is 0. Writes nothing; the caller reports.
load_result load_table(std::string_view name, codes& kod);

// Writes the report of a failed load to the console: the irregular-line
// report, or the line that says the table could not be opened.
void report_load(const load_result& r, const field<32>& name);

#endif  // TRAMUTEX_TABLES_LEGGICOD_H_
