// The code-table loader over arbitrary file bytes. The input is the whole
// .cod file. A straightforward model of the loader, over the bytes the block
// reader hands out, gives the expected table or the irregular line; the
// loader must agree with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/units.h"
#include "tables/leggicod.h"

namespace {

constexpr char file_name[] = "fuzz.cod";

struct expected {
  bool irregular = false;
  std::int32_t line = 0;
  std::int64_t kod[257] = {};  // values of at most nine digits
};

// The loader read as plainly as possible: header skip, then one code line
// after the other, each at most max_code_line bytes, until the end marker.
expected model(const std::vector<std::uint8_t>& data) {
  std::size_t pos = 0;
  auto next = [&]() -> int { return pos < data.size() ? data[pos++] : end_marker; };
  expected e;
  for (int i = 0; i < max_code_line; ++i)
    if (next() == '\n') break;
  for (std::int32_t line = 2;; ++line) {
    std::int64_t n = 0, d = 0, v = 0;
    bool second = false, too_long = false;
    int last = 0;
    for (int i = 0; i < max_code_line; ++i) {
      last = next();
      if (last == '\n' || last == end_marker) break;
      if (last >= '0' && last <= '9') {
        v = v * 10 + (last - '0');
        if (v > 999999999) {
          too_long = true;
          v = 1000000000;  // more digits cannot overflow it, and it stays not 0
        }
        (second ? d : n) = v;
      } else if (v != 0) {
        v = 0;
        second = true;
      }
    }
    if (too_long) n = d = 0;  // a number of ten digits or more: the line is irregular
    if (last == end_marker) return e;
    if (!(n == 32 || (n != 0 && d != 0))) {
      e.irregular = true;
      e.line = line;
      return e;
    }
    if (n >= 33 && n <= 255) e.kod[n] = d;
  }
}

// Whether ten or more digits with leading zeros make a number of more than
// nine digits is open; where such a run occurs, only the loader's own bounds
// are checked.
bool has_padded_long_number(const std::vector<std::uint8_t>& data) {
  int run = 0;
  bool zero_first = false;
  for (std::uint8_t b : data) {
    if (b >= '0' && b <= '9') {
      if (run++ == 0) zero_first = b == '0';
      if (run > 9 && zero_first) return true;
    } else {
      run = 0;
    }
  }
  return false;
}

std::string show(const load_result& r) {
  switch (r.status) {
    case load_status::ok:
      return "ok";
    case load_status::irregular:
      return "irregular at line " + std::to_string(r.line);
    case load_status::cannot_open:
      return "cannot open";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_file(file_name);
  fuzz::lay_file(path, data, size);

  static codes kod;
  for (std::int32_t& k : kod) k = 0;
  load_result r = load_table(path, kod);
  (void)close_unit(1);

  if (r.status == load_status::cannot_open) fuzz::mismatch("the table laid cannot be opened");
  if (r.status == load_status::ok) {
    for (int i = 0; i <= 32; ++i)
      if (kod[i] != 0) fuzz::mismatch("entry " + std::to_string(i) + " is set");
    if (kod[256] != 0) fuzz::mismatch("entry 256 is set");
  }
  if (r.status == load_status::irregular && r.line < 2)
    fuzz::mismatch("irregular line " + std::to_string(r.line) + " is not a code line");

  std::vector<std::uint8_t> stream = fuzz::resulting_data(data, size);
  if (has_padded_long_number(stream)) return 0;
  expected e = model(stream);
  std::string want = e.irregular ? "irregular at line " + std::to_string(e.line) : "ok";
  if (show(r) != want) fuzz::mismatch("load gives " + show(r) + ", want " + want);
  if (r.status == load_status::ok)
    for (int i = 0; i <= 256; ++i)
      if (kod[i] != e.kod[i])
        fuzz::mismatch("entry " + std::to_string(i) + " is " + std::to_string(kod[i]) + ", want " +
                       std::to_string(e.kod[i]));
  return 0;
}
