// SPDX-License-Identifier: LGPL-2.1-or-later
// The name of a converted file, from the name of its source: what both
// programs write a conversion under.
#ifndef TRAMUTEX_TABLES_OUTPUT_NAME_H_
#define TRAMUTEX_TABLES_OUTPUT_NAME_H_

#include <cstdint>

#include "records/field.h"

namespace tables {

// The positions of a source name that count: a reply fills no more, and
// only these are looked at for the extension.
constexpr long scanned_width = 122;

// True for a folder separator of a name: the backslash and the slash alike,
// on every host.
constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

// Adds ".bra" to a source name whose last component (after its last
// separator, within positions 1 to 122) has no "." and derives the output
// name: the source name up to its extension, then "-cnv.txt"; output_len the
// number of its significant characters. A "." of the folder part is never
// taken as the extension dot.
void name_output(records::field<128>& source, records::field<128>& output,
                 std::int32_t& output_len);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_OUTPUT_NAME_H_
