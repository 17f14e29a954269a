// SPDX-License-Identifier: LGPL-2.1-or-later
// Code-table files: a header line (a number and the table's title), then code
// lines pairing a byte code with its dot code. Read byte by byte through the
// block reader.
#ifndef TRAMUTEX_TABLES_LEGGICOD_H_
#define TRAMUTEX_TABLES_LEGGICOD_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "records/field.h"
#include "records/platform.h"

namespace tables {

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

// One line as the loader read it, handed to an observer of the loading.
struct code_line_read {
  std::int64_t number = 0;  // 1 for the header line, then as load_result counts lines
  // Every byte read for the line (at most 80), the one that ended it (a
  // line feed or a 26) included.
  std::string_view bytes;
  // The numbers leggicod reads from the line; for the header line the same
  // reading of its bytes, which the loader itself does not use.
  std::int32_t n = 0, d = 0;
  std::int32_t last = 0;  // the last byte read, as leggicod gives it
};

// Called for the header line, then for each line the loader reads, the
// irregular one and the one that meets the end of the data included. The
// table's unit is open while it runs: after the line that met the end of
// the data, an observer may read on with karfile to see what lies beyond.
using line_observer = std::function<void(const code_line_read&)>;

// How loading a table ended.
enum class load_status { ok, irregular, cannot_open };

struct load_result {
  load_status status = load_status::ok;
  std::int64_t line = 0;  // irregular: the number of the irregular line (files of any size)
  records::platform::failure reason;  // cannot_open: why
};

// Loads the code-table file named by name (its trailing blanks removed) into
// kod on records::table_unit: entries 33 to 255 from its code lines, all others 0;
// after an irregular line every entry is 0. Writes nothing; the caller
// reports. seen, when given, is told of every line read.
load_result load_table(std::string_view name, codes& kod, const line_observer& seen = {});

// Loads the table from f, a file opened for reading by
// records::platform::open_read (its host's name os), from where f stands:
// the load owns f and closes it.
load_result load_table(std::FILE* f, std::string_view os, codes& kod,
                       const line_observer& seen = {});

}  // namespace tables

#endif  // TRAMUTEX_TABLES_LEGGICOD_H_
