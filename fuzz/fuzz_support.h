// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the fuzz targets: a scratch folder to lay files in, and
// what the block reader must hand out for a given file.
#ifndef TRAMUTEX_FUZZ_FUZZ_SUPPORT_H_
#define TRAMUTEX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/block_format.h"

namespace fuzz {

// A fresh folder made once per process and removed, with all it holds, when
// the process ends normally; and the full name of a file in it.
const std::string& scratch_folder();
std::string scratch_file(const char* name);

// Writes bytes as the whole content of the file at path.
void lay_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The bytes the block reader hands out for a file before its end marker
// comes back for good: every complete record as it is; of a short last
// record, its bytes up to the last one that is neither 0 nor 26.
inline std::vector<std::uint8_t> resulting_data(const std::uint8_t* data, std::size_t size) {
  std::size_t full = size / records::record_length * records::record_length;
  std::size_t end = size;
  while (end > full && (data[end - 1] == 0 || data[end - 1] == records::end_marker)) --end;
  return std::vector<std::uint8_t>(data, data + end);
}

// Reports a broken rule and aborts, so that the fuzzer keeps the input.
[[noreturn]] inline void mismatch(const std::string& what) {
  std::fprintf(stderr, "fuzz oracle: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz

#endif  // TRAMUTEX_FUZZ_FUZZ_SUPPORT_H_
