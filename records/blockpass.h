// The conversion of one block file into another through a byte map.
#ifndef TRAMUTEX_RECORDS_BLOCKPASS_H_
#define TRAMUTEX_RECORDS_BLOCKPASS_H_

#include <cstdint>

// Reads unit from through karfile until it returns the end marker, and hands
// map[b] to scrifile(to, ...) for every byte b before it; returns the number
// of bytes passed. The result, the files and the state of both units are
// those of the loop
//   while ((b = karfile(from)) != 26) scrifile(to, map[b]);
// but the bytes of a complete record go through in one run, without a call
// per byte. Stops at once when a write to unit to has failed: nothing more
// is read from a file whose output is lost. Does not end the output file:
// the caller sends kar26.
// REQUIRES: map has 256 entries (byte 0 to 255), none of them 26; filereset on both units
// after they were opened.
long long passfile(int from, int to, const std::int32_t* map);

#endif  // TRAMUTEX_RECORDS_BLOCKPASS_H_
