// SPDX-License-Identifier: LGPL-2.1-or-later
// The listing of the code tables of a folder, in the layout of the command
// interpreter's "dir *.cod": four header lines, an empty fifth line, one
// entry line per file with the file name from column 37, then summary lines
// that begin with blanks. Every line ends with CR LF.
#ifndef TRAMUTEX_RECORDS_LISTING_H_
#define TRAMUTEX_RECORDS_LISTING_H_

#include <string>
#include <string_view>

namespace records {

// The listing text for the regular files of folder whose names end in ".cod"
// in any case, sorted by name without regard to ASCII case (ties by bytes).
// Each entry line: the modification date DD/MM/YYYY, two blanks, the time
// hh:mm, the size right-aligned to end in column 35, a blank, the name.
std::string listing_text(const std::string& folder);

// Writes the listing of the current folder to the named file (a name of the
// current folder) as every file is written: a temporary file beside it,
// checked writes, flushed, renamed over the name (a link there is replaced,
// never followed). Returns false when it could not be saved, and the former
// file is then as it was; made, when given, then gets the listing's text.
bool write_listing(std::string_view name, std::string* made = nullptr);

}  // namespace records

#endif  // TRAMUTEX_RECORDS_LISTING_H_
