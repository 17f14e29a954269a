// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion of one block file into another through a byte map.
#ifndef TRAMUTEX_RECORDS_BLOCKPASS_H_
#define TRAMUTEX_RECORDS_BLOCKPASS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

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

class run_writer;

// The output of a pass whose bytes are made in place: the pass asks for room,
// writes its bytes there and commits them. The bytes gather in one of two
// buffers and go to the unit in runs of whole records: first 64 KiB and a
// record through scrifile_run, which sets the unit up (so that a write that
// fails shows soon), then up to the first MiB, then a MiB at a time, each in one write
// that ends on a MiB of the file, on a thread of the sink's own while the
// pass fills the other buffer. The file's bytes and the unit's state at the end are those of
// scrifile_run with every byte committed. Does not end the file: the caller
// sends kar26 after finish.
// REQUIRES: filereset on the unit after it was opened; while the sink lives,
// nothing else writes to the unit.
class run_sink {
 public:
  // The most room one call of room() gives.
  static constexpr std::size_t most_room = std::size_t{1} << 16;

  explicit run_sink(int u);
  ~run_sink();
  run_sink(const run_sink&) = delete;
  run_sink& operator=(const run_sink&) = delete;

  // Where the next n bytes go (n at most most_room); commit tells how many
  // of them were written.
  unsigned char* room(std::size_t n) {
    (void)n;  // the buffer always has most_room beyond the run being filled
    if (used_ >= want_) hand_over();
    return fill_ + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  void put(const unsigned char* s, std::size_t n);

  // True once a write to the unit has failed (as the writer last saw it).
  bool failed();
  // Bytes committed so far.
  long long committed() const { return handed_ + static_cast<long long>(used_); }
  // Hands every byte committed to the unit's writer, and waits until it has
  // taken them. Nothing may be committed after it.
  void finish();

 private:
  static constexpr std::size_t run_bytes = std::size_t{1} << 20;
  // 64 KiB and a record: scrifile_run writes 64 KiB of it straight to the
  // file, past the stream's buffer, so that a write that fails shows at once.
  static constexpr std::size_t first_run = (std::size_t{1} << 16) + 512;
  std::size_t capacity() const { return run_bytes + most_room; }
  void hand_over();

  int u_;
  std::unique_ptr<unsigned char[]> buffer_;
  unsigned char* fill_;  // the buffer being filled
  std::size_t used_ = 0;
  std::size_t want_ = first_run;  // the bytes of the run being filled
  long long handed_ = 0;
  int runs_ = 0;                         // runs handed over
  const unsigned char* last_ = nullptr;  // the last record of the last run
  std::unique_ptr<run_writer> writer_;
  bool finished_ = false;
};

}  // namespace records

#endif  // TRAMUTEX_RECORDS_BLOCKPASS_H_
