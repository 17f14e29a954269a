// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion of one block file into another through a byte map.
#ifndef TRAMUTEX_RECORDS_BLOCKPASS_H_
#define TRAMUTEX_RECORDS_BLOCKPASS_H_

#include <cstddef>
#include <cstdint>

namespace records {

// Reads unit from through karfile until it returns the end marker, and hands
// map[b] to scrifile(to, ...) for every byte b before it; returns the number
// of bytes passed. The result, the files and the state of both units are
// those of the loop
//   while ((b = karfile(from)) != 26) scrifile(to, map[b]);
// but complete records go through in runs: the rest of the record in the
// reader's buffer, then whole records read straight from the file, mapped
// together and handed to the writer together; from the second run on (of a
// file that goes on after it), a run is written on a thread of the pass's
// own while the next one is read and mapped. Stops when a write to unit to has failed: at most one
// run more is read from a file whose output is lost, and nothing more is written. Does not end the
// output file: the caller sends kar26. REQUIRES: map has 256 entries (byte 0 to 255), none of them
// 26; filereset on both units after they were opened.
long long passfile(int from, int to, const std::int32_t* map);

// The same pass with the bytes of map (256 entries, none of them 26), which
// also adds to counts[b] the number of source bytes b passed (counts has 256
// entries).
long long passfile(int from, int to, const unsigned char* map, long long* counts);

// Copies up to max bytes of the data of unit u into dst and returns how
// many: the bytes, state and end of the loop
//   while (n < max && (b = karfile(u)) != 26) dst[n++] = b;
// but a complete record's bytes in one run. ended tells whether the loop met
// the end marker (then it was read, as karfile reads it).
// REQUIRES: filereset on the unit after it was opened.
std::size_t karfile_run(int u, unsigned char* dst, std::size_t max, bool& ended);

// Appends n bytes to unit u as n calls of scrifile(u, b) would, a record's
// room at a time. Does not end the file.
// REQUIRES: no byte is 26; filereset on the unit after it was opened.
void scrifile_run(int u, const unsigned char* src, std::size_t n);

}  // namespace records

#endif  // TRAMUTEX_RECORDS_BLOCKPASS_H_
