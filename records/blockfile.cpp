#include "records/blockfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "records/platform.h"
#include "records/units.h"

constinit thread_local std::int32_t filebinary[block_units] = {};
constinit thread_local std::int32_t ifine = 0;

namespace {

bool block_unit(int u) { return u >= first_block_unit && u <= last_block_unit; }

// The last position (1..512) of the reader's buffer holding a byte that is
// neither 26 nor 0, found once per load: nothing changes the buffer between
// loads.
constinit thread_local std::int32_t last_data[block_units] = {};

// Moves the unit's stream to a byte offset, unless it stands there already.
bool seek_to(unit& x, long long offset) {
  if (x.pos == offset) return true;
  if (!platform::seek(x.f, offset)) return false;
  x.pos = offset;
  return true;
}

// Reads record n of unit u into buf; false unless all 512 bytes came.
bool read_record(int u, std::int32_t n, unsigned char* buf) {
  unit& x = unit_at(u);
  if (x.k != kind::block || x.f == nullptr || x.writable) return false;
  if (!seek_to(x, static_cast<long long>(n - 1) * record_length)) return false;
  std::size_t got = std::fread(buf, 1, record_length, x.f);
  x.pos += static_cast<long long>(got);
  if (got < record_length) {
    x.at_end = true;
    // The stream stands at the end; the next load seeks afresh.
    std::clearerr(x.f);
    return false;
  }
  return true;
}

// Writes len bytes of buf as record n (or its first len bytes).
void write_record(int u, std::int32_t n, const unsigned char* buf, std::size_t len) {
  unit& x = unit_at(u);
  if (x.k != kind::block || x.f == nullptr || !x.writable) return;
  bool ok = seek_to(x, static_cast<long long>(n - 1) * record_length);
  if (ok) {
    std::size_t put = std::fwrite(buf, 1, len, x.f);
    x.pos += static_cast<long long>(put);
    ok = put == len;
  }
  if (!ok && !x.failed) {
    x.failed = true;
    x.reason = platform::reason_of(errno ? errno : EIO);
  }
}

}  // namespace

void filereset(int u) {
  if (block_unit(u)) filebinary[u] = 0;
}

namespace reader {

constinit thread_local std::int32_t np[block_units] = {};
constinit thread_local std::int32_t nr[block_units] = {};
constinit thread_local unsigned char cht[block_units][record_length] = {};

namespace {
// The start values of the program's thread. A unit of any thread starts not
// set up, and its first karfile sets np before reading it.
struct start_values {
  start_values() {
    for (std::int32_t& p : np) p = 1000;
  }
} start;
}  // namespace

std::int32_t karfile_load(int u) {
  if (!block_unit(u)) return end_marker;
  if (filebinary[u] <= 0) {
    filebinary[u] = 1;
    nr[u] = 0;
    np[u] = 1000;
  }
  std::int32_t n = nr[u];
  std::int32_t p = np[u] + 1;
  if (p > record_length) {
    std::memset(cht[u], end_marker, record_length);
    ifine = 1;
    n = n + 1;
    p = 1;
    if (read_record(u, n, cht[u])) ifine = 0;
    std::int32_t j = record_length;
    while (j > 0 && (cht[u][j - 1] == end_marker || cht[u][j - 1] == 0)) --j;
    last_data[u] = j;
  }
  np[u] = p;
  nr[u] = n;
  std::int32_t b = cht[u][p - 1];
  if (ifine == 0) return b;
  return p > last_data[u] ? end_marker : b;
}

}  // namespace reader

namespace writer {

constinit thread_local std::int32_t np[block_units] = {};
constinit thread_local std::int32_t nr[block_units] = {};
constinit thread_local unsigned char cht[block_units][record_length] = {};

void scrifile_slow(int u, std::int32_t code) {
  if (!block_unit(u)) return;
  if (filebinary[u] <= 0) {
    filebinary[u] = 1;
    nr[u] = 0;
    np[u] = 0;
  }
  std::int32_t n = nr[u];
  std::int32_t p = np[u] + 1;
  if (p > record_length) {
    n = n + 1;
    write_record(u, n, cht[u], record_length);
    p = 1;
  }
  np[u] = p;
  nr[u] = n;
  if (code == end_marker || code == kar26) {
    if (p - 1 > 0) write_record(u, n + 1, cht[u], static_cast<std::size_t>(p - 1));
    return;
  }
  cht[u][p - 1] = static_cast<unsigned char>(code & 0xff);
}

}  // namespace writer
