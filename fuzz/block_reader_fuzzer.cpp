// SPDX-License-Identifier: LGPL-2.1-or-later
// The block reader over arbitrary file bytes and lengths. The first three
// input bytes choose the unit and a run of filler bytes appended to the rest,
// so that lengths around whole records (and their trailing 0 and 26 bytes)
// are reached from short inputs.
//
// Checked: the bytes handed out are the file's resulting data, then the end
// marker on every later call, across further record loads; after filereset
// a second unit reads the same file from its first byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/blockfile.h"
#include "records/units.h"

using records::close_unit;
using records::end_marker;
using records::filereset;
using records::io;
using records::karfile;
using records::kind;
using records::last_block_unit;
using records::record_length;
using records::unit_stdin;
using records::unit_stdout;

namespace {

constexpr char file_name[] = "blocks.bin";

// A block unit that is not the console (units 5 and 6 are never opened).
int block_unit_after(int u) {
  do u = u % last_block_unit + 1;
  while (u == unit_stdin || u == unit_stdout);
  return u;
}

// Calls past the end of the data: enough to load and fail two more records.
constexpr int after_end = 2 * record_length + 3;

void read_and_check(int u, const std::vector<std::uint8_t>& want, const char* pass) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::int32_t b = karfile(u);
    if (b != want[i])
      fuzz::mismatch(std::string(pass) + ": unit " + std::to_string(u) + " byte " +
                     std::to_string(i + 1) + " of " + std::to_string(want.size()) + " is " +
                     std::to_string(b) + ", want " + std::to_string(want[i]));
  }
  for (int i = 0; i < after_end; ++i) {
    std::int32_t b = karfile(u);
    if (b != end_marker)
      fuzz::mismatch(std::string(pass) + ": unit " + std::to_string(u) + " call " +
                     std::to_string(i + 1) + " after " + std::to_string(want.size()) +
                     " data bytes gives " + std::to_string(b) + ", want 26");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_file(file_name);
  int u = 1;
  std::size_t fill = 0;
  std::uint8_t fill_byte = 0;
  if (size >= 3) {
    u = block_unit_after(data[0] % last_block_unit);
    fill = (data[1] | (data[2] & 0x07) << 8) % (3 * record_length);
    const std::uint8_t fills[4] = {0, end_marker, 'A', 0xff};
    fill_byte = fills[data[2] >> 6];
    data += 3;
    size -= 3;
  }
  std::vector<std::uint8_t> file(data, data + size);
  file.insert(file.end(), fill, fill_byte);
  fuzz::lay_file(path, file.data(), file.size());
  std::vector<std::uint8_t> want = fuzz::resulting_data(file.data(), file.size());

  if (open_read(u, path, kind::block) != io::ok) fuzz::mismatch("cannot open the file laid");
  filereset(u);
  read_and_check(u, want, "first reading");

  // The same unit, reset, and another unit read the file afresh.
  filereset(u);
  read_and_check(u, want, "after filereset");
  int v = block_unit_after(u);
  if (open_read(v, path, kind::block) != io::ok) fuzz::mismatch("cannot open it twice");
  filereset(v);
  read_and_check(v, want, "second unit");

  (void)close_unit(u);
  (void)close_unit(v);
  return 0;
}
