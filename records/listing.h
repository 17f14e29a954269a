// The listing of the code tables of a folder, in the layout of the command
// interpreter's "dir *.cod": four header lines, an empty fifth line, one
// entry line per file with the file name from column 37, then summary lines
// that begin with blanks. Every line ends with CR LF.
#ifndef TRAMUTEX_RECORDS_LISTING_H_
#define TRAMUTEX_RECORDS_LISTING_H_

#include <string>
#include <string_view>

// The listing text for the regular files of folder whose names end in ".cod"
// in any case, sorted by name without regard to ASCII case (ties by bytes).
// Each entry line: the modification date DD/MM/YYYY, two blanks, the time
// hh:mm, the size right-aligned to end in column 35, a blank, the name.
std::string listing_text(const std::string& folder);

// Writes the listing of the current folder to the named file (a name of the
// current folder). Failures are not reported: the listing is then missing.
void write_listing(std::string_view name);

#endif  // TRAMUTEX_RECORDS_LISTING_H_
