// The block reader and the block writer: bytes of a block file one at a time,
// through a 512-byte buffer per unit (units 1 to 40).
#ifndef TRAMUTEX_RECORDS_BLOCKFILE_H_
#define TRAMUTEX_RECORDS_BLOCKFILE_H_

#include <cstdint>

#include "records/block_format.h"

constexpr int block_units = last_block_unit + 1;  // tables indexed by unit number

// The block state below belongs to the thread that uses it: each thread has
// its own units, so several threads can convert files side by side. It is
// constant-initialised (constinit), which keeps each access a plain load.

// Started flags shared by reader and writer: 0 until the unit is set up for
// its file, 1 afterwards.
extern constinit thread_local std::int32_t filebinary[block_units];

// 1 while the buffer last loaded, on any unit, holds a record whose load did
// not succeed completely; 0 after a complete load.
extern constinit thread_local std::int32_t ifine;

namespace reader {
// np: position (1..512) of the byte handed out last; >512: load first.
// nr: the record last loaded, 0 before the first.
extern constinit thread_local std::int32_t np[block_units];
extern constinit thread_local std::int32_t nr[block_units];
extern constinit thread_local unsigned char cht[block_units][record_length];
std::int32_t karfile_load(int u);
}  // namespace reader

namespace writer {
extern constinit thread_local std::int32_t np[block_units];  // bytes in the buffer, 0..512
extern constinit thread_local std::int32_t nr[block_units];  // full records written so far
extern constinit thread_local unsigned char cht[block_units][record_length];
void scrifile_slow(int u, std::int32_t code);
}  // namespace writer

// Makes the next karfile or scrifile call on the unit start on a new file.
void filereset(int u);

// Returns the next byte (0 to 255) of the block file open on unit u, or 26
// once its data is exhausted (a data byte 26 comes back as 26 too). The data
// of a short last record ends at its last byte that is neither 0 nor 26. A
// unit that cannot be read as a block file reads as an empty file.
// REQUIRES: filereset(u) after the unit was opened; 1 <= u <= 40 (other
// units read as empty files).
inline std::int32_t karfile(int u) {
  if (u >= first_block_unit && u <= last_block_unit && filebinary[u] > 0 && ifine == 0) {
    std::int32_t p = reader::np[u] + 1;
    if (p <= record_length) {
      reader::np[u] = p;
      return reader::cht[u][p - 1];
    }
  }
  return reader::karfile_load(u);
}

// Appends the low byte of code to the block file open on unit u; a code of
// 26 or kar26 is the end request, which writes the bytes still buffered as a
// short last record. The file then holds exactly the bytes handed in. Write
// failures are kept on the unit and reported when it is closed.
// REQUIRES: filereset(u) after the unit was opened; 1 <= u <= 40.
inline void scrifile(int u, std::int32_t code) {
  if (u >= first_block_unit && u <= last_block_unit && filebinary[u] > 0 && code != end_marker &&
      code != kar26) {
    std::int32_t p = writer::np[u] + 1;
    if (p <= record_length) {
      writer::np[u] = p;
      writer::cht[u][p - 1] = static_cast<unsigned char>(code & 0xff);
      return;
    }
  }
  writer::scrifile_slow(u, code);
}

#endif  // TRAMUTEX_RECORDS_BLOCKFILE_H_
