// SPDX-License-Identifier: LGPL-2.1-or-later
// The block reader and the block writer: bytes of a block file one at a time,
// through a 512-byte buffer per unit (units 1 to 40).
#ifndef TRAMUTEX_RECORDS_BLOCKFILE_H_
#define TRAMUTEX_RECORDS_BLOCKFILE_H_

#include <cstddef>
#include <cstdint>

#include "records/block_format.h"

namespace records {

struct unit;

constexpr int block_units = last_block_unit + 1;  // tables indexed by unit number

// The reader's tables.
struct reader_tables {
  // np: position (1..512) of the byte handed out last; >512: load first.
  // nr: the record last loaded, 0 before the first.
  std::int32_t np[block_units] = {};
  std::int32_t nr[block_units] = {};
  unsigned char cht[block_units][record_length] = {};
  // The last position of cht holding a byte that is neither 26 nor 0,
  // found once per load: nothing changes the buffer between loads.
  std::int32_t last_data[block_units] = {};
};

// The writer's tables.
struct writer_tables {
  std::int32_t np[block_units] = {};  // bytes in the buffer, 0..512
  std::int32_t nr[block_units] = {};  // full records written so far
  unsigned char cht[block_units][record_length] = {};
};

// Where a run of whole records read by block_state::read_records ended.
struct record_run {
  std::size_t bytes = 0;  // handed out before the end marker, or all of them
  bool marker = false;    // a byte 26 followed them, and was handed out too
  bool whole = false;     // every record that was to be read came: the file may go on
};

// Everything the block reader and writer keep, for one thread: each thread
// has its own units and its own block state, so several threads can convert
// files side by side.
class block_state {
 public:
  // No unit set up; the reader's positions at 1000 (load first).
  constexpr block_state() {
    for (std::int32_t& p : rd_.np) p = 1000;
  }

  // See karfile, scrifile and filereset below.
  std::int32_t karfile(int u);
  void scrifile(int u, std::int32_t code);
  void filereset(int u) {
    if (u >= first_block_unit && u <= last_block_unit) filebinary[u] = 0;
  }

  // For a pass that moves bytes in runs, with the results of karfile and
  // scrifile called once per byte.

  // The bytes of the reader's current record that karfile(u) would hand out
  // next without loading a record, up to the end of that record; none before
  // the unit is set up or while the last load was not complete.
  const unsigned char* unread(int u, std::size_t& n) const;
  // Hands out the first n of them, as n calls of karfile(u) would.
  // REQUIRES: n is at most what unread(u) gives.
  void take(int u, std::size_t n);
  // When unread(u) is empty after a complete load, reads up to records whole
  // records of the file straight into dst and hands them out up to and
  // including the first byte 26 among them, as karfile(u) would. A record
  // that does not come whole is left to karfile, which loads it itself.
  // Reads nothing otherwise. A run that would end inside the stream's buffer
  // ends at the buffer's start instead, when that leaves a record: then the
  // stream hands it over without copying it through its buffer.
  record_run read_records(int u, unsigned char* dst, std::size_t records);
  // For a pass that reads the file of a unit in parts, past the reader
  // (platform::read_at), by the reader's rules.

  // Where the reader of unit u would end the data if it met no byte 26: the
  // end of the file, or, in a short last record, right after its last byte
  // that is neither 0 nor 26. -1 when it cannot be told (no block file open
  // for reading on u, a size that the host does not tell, a failed read).
  long long data_end(int u);
  // Makes the reader of unit u hand out the byte at the offset at next, as
  // though it had handed out every byte before it (none of them a 26): the
  // stream is sought afresh. REQUIRES: a block file open for reading on u.
  void resume(int u, long long at);
  // Appends the n bytes of s to the unit's file, as n calls of scrifile(u, b)
  // would; a byte 26 among them is appended, not an end request.
  void put(int u, const unsigned char* s, std::size_t n);
  // The same, with x the unit u of the thread that owns this state: for a
  // thread that writes on that thread's behalf while it waits, or while it
  // touches neither this unit nor its writer state (passfile's writer).
  void put_to(unit& x, int u, const unsigned char* s, std::size_t n);
  // Appends n bytes, whole records, as put_to would, but in one write with
  // none of them kept in the buffer: a full buffer goes first, and then
  // the unit's writer state stands after the last record (no byte in the
  // buffer) instead of before it. The file's bytes are the same. Until
  // keep_last, only put_records may follow.
  void put_records(unit& x, int u, const unsigned char* s, std::size_t n);
  // After put_records: back to the state that put would have left, with
  // last (the last record written, 512 bytes) in the buffer again; it is
  // written once more, unchanged, when the next byte or the end request
  // comes.
  void keep_last(int u, const unsigned char* last);
  // Replaces n bytes already handed to the writer of unit u, from the byte
  // offset at of its file on: those on the file are written again there,
  // those still in the buffer replaced in it. Bytes not yet handed over are
  // left as they are.
  void overwrite(int u, long long at, const unsigned char* s, std::size_t n);

  // The tables, for reports and checks.
  std::int32_t started(int u) const { return filebinary[u]; }  // filebinary
  std::int32_t end_of_data() const { return ifine; }           // ifine
  const reader_tables& reader() const { return rd_; }
  const writer_tables& writer() const { return wr_; }

 private:
  std::int32_t load(int u);
  void write_slow(int u, std::int32_t code);

  // Started flags shared by reader and writer: 0 until the unit is set up
  // for its file, 1 afterwards.
  std::int32_t filebinary[block_units] = {};
  // 1 while the buffer last loaded, on any unit, holds a record whose load
  // did not succeed completely; 0 after a complete load.
  std::int32_t ifine = 0;
  reader_tables rd_;
  writer_tables wr_;
};

// This thread's block state. Constant-initialised, so no code runs to set
// it up and each access is a plain load.
extern constinit thread_local block_state blocks;

inline std::int32_t block_state::karfile(int u) {
  if (u >= first_block_unit && u <= last_block_unit && filebinary[u] > 0 && ifine == 0) {
    std::int32_t p = rd_.np[u] + 1;
    if (p <= record_length) {
      rd_.np[u] = p;
      return rd_.cht[u][p - 1];
    }
  }
  return load(u);
}

inline void block_state::scrifile(int u, std::int32_t code) {
  if (u >= first_block_unit && u <= last_block_unit && filebinary[u] > 0 && code != end_marker &&
      code != kar26) {
    std::int32_t p = wr_.np[u] + 1;
    if (p <= record_length) {
      wr_.np[u] = p;
      wr_.cht[u][p - 1] = static_cast<unsigned char>(code & 0xff);
      return;
    }
  }
  write_slow(u, code);
}

// Makes the next karfile or scrifile call on the unit start on a new file.
inline void filereset(int u) { blocks.filereset(u); }

// Returns the next byte (0 to 255) of the block file open on unit u, or 26
// once its data is exhausted (a data byte 26 comes back as 26 too). The data
// of a short last record ends at its last byte that is neither 0 nor 26. A
// unit that cannot be read as a block file reads as an empty file.
// REQUIRES: filereset(u) after the unit was opened; 1 <= u <= 40 (other
// units read as empty files).
inline std::int32_t karfile(int u) { return blocks.karfile(u); }

// Appends the low byte of code to the block file open on unit u; a code of
// 26 or kar26 is the end request, which writes the bytes still buffered as a
// short last record. The file then holds exactly the bytes handed in. Write
// failures are kept on the unit and reported when it is closed.
// REQUIRES: filereset(u) after the unit was opened; 1 <= u <= 40.
inline void scrifile(int u, std::int32_t code) { blocks.scrifile(u, code); }

}  // namespace records

#endif  // TRAMUTEX_RECORDS_BLOCKFILE_H_
