// SPDX-License-Identifier: LGPL-2.1-or-later
// liblouis tables read for the characters they give one cell: the display
// opcode and the character-definition opcodes, with includes searched as
// liblouis searches them. Every other opcode is counted as skipped.
#ifndef TRAMUTEX_TABLES_LOUIS_H_
#define TRAMUTEX_TABLES_LOUIS_H_

#include <string>
#include <vector>

#include "tables/public_table.h"

namespace tables::louis {

// Where an include is looked for after the folder of the including file: the
// folders of LOUIS_TABLEPATH (comma-separated) and these, in order.
struct options {
  std::vector<std::string> folders;
};

// Reads the table at path into t: a character keeps the first cell that a
// display or character-definition entry gives it, as liblouis does. Problems
// go to s with their file and line and are counted in t.errors; a table that
// cannot be opened at all is one finding with line 0. Returns false when path
// itself cannot be opened. A hyphenation dictionary (.dic) is not read: it is
// one error, with line 0, that says what it is.
// With top, the table itself is read from the streams it gives, not opened
// by its name (the files it includes are).
bool read(const std::string& path, const options& o, public_table::char_table& t,
          const public_table::sink& s, const records::platform::stream_opener& top = {});

// The folders of LOUIS_TABLEPATH, then extra.
std::vector<std::string> search_folders(const std::vector<std::string>& extra);

}  // namespace tables::louis

#endif  // TRAMUTEX_TABLES_LOUIS_H_
