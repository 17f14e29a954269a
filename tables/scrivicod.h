// SPDX-License-Identifier: LGPL-2.1-or-later
// Writing a code table in the format of the shipped ones: CR LF after every
// line, a header with a number and the quoted title, then one line per byte
// code in ascending order with its dot code.
#ifndef TRAMUTEX_TABLES_SCRIVICOD_H_
#define TRAMUTEX_TABLES_SCRIVICOD_H_

#include <string>
#include <string_view>

#include "records/platform.h"
#include "tables/leggicod.h"

namespace tables {

// The title as the header holds it: between apostrophes, or between double
// quotes when it holds an apostrophe and no double quote; otherwise between
// apostrophes with each apostrophe doubled.
std::string quoted_title(std::string_view title);

// The whole text of the table: the header "number 'title'", then "byte dots"
// for each byte code 33 to 255 whose entry in kod is not 0.
std::string cod_text(int number, std::string_view title, const codes& kod);

// Writes text to the file name through a temporary file that takes its
// place once written and flushed (the record layer's unit u). Returns false
// with the system's reason; the file named keeps its former content then.
bool write_whole(int u, std::string_view name, std::string_view text,
                 records::platform::failure& reason);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_SCRIVICOD_H_
