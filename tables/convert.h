// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion map and the conversion pass.
#ifndef TRAMUTEX_TABLES_CONVERT_H_
#define TRAMUTEX_TABLES_CONVERT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "records/platform.h"
#include "tables/leggicod.h"

namespace tables {

// Builds kod from the source table kod1 and the target table kod2: codes 1 to
// 32 map to themselves, 33 to 255 to the highest target byte code with the
// same dot code, or 0; entries 0 and 256 are 0. Calls unmatched(d) for each
// source byte code whose dot code d the target lacks, in ascending order of
// byte code.
template <typename F>
void build_kod(const codes& kod1, const codes& kod2, codes& kod, F&& unmatched);

template <typename F>
void build_kod(const codes& kod1, const codes& kod2, codes& kod, F&& unmatched) {
  kod[0] = 0;
  for (int i = 1; i <= 32; ++i) kod[i] = i;
  for (int i = 33; i <= 255; ++i) {
    kod[i] = 0;
    std::int32_t d = kod1[i];
    if (d == 0) continue;
    for (int j = 33; j <= 255; ++j)
      if (kod2[j] == d) kod[i] = j;
    if (kod[i] == 0) unmatched(d);
  }
  kod[256] = 0;
}

// refused: the conversion's fallback refused the file (no output).
enum class pass_status { ok, no_source, no_output, refused };

struct pass_result {
  pass_status status = pass_status::ok;
  long long bytes = 0;                // bytes written
  records::platform::failure reason;  // no_source, no_output: why
  long long where = 0;                // refused: the position, from 1, of the first byte refused
  // ok: the bytes of the source's data, which end where the block reader ends
  // them (none of them is a byte 26); -1 when the pass does not tell.
  long long data = -1;
};

// A conversion pass reads the source on source_unit and writes the output on
// output_unit (records/units.h).

// Opens the source for the block reader and the output for the block writer,
// each from its first record. Returns false when either cannot be opened,
// with r's status and reason set; nothing is then left open.
bool open_pass(std::string_view source, std::string_view output, pass_result& r);

// The same for a source already opened by records::platform::open_read (source_os its
// host's name), which the pass owns from now on: it is closed with the pass,
// or at once when the pass cannot begin.
bool open_pass(std::FILE* source, std::string_view source_os, std::string_view output,
               pass_result& r);

// Ends the output with the end marker and closes it, putting it in place.
// Returns false when it could not be written, with r's status and reason set
// and r.bytes 0.
bool close_output(pass_result& r);

// The byte-map pass: converts the source file into the output file through
// kod: source on unit
// 1, output on unit 2 through the block writer. The output appears whole, in
// the place of any former file of that name, or not at all. Writes nothing
// to the console.
pass_result convert_bytes(std::string_view source, std::string_view output, const codes& kod);

}  // namespace tables

#endif  // TRAMUTEX_TABLES_CONVERT_H_
