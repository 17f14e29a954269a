// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/blockfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "records/platform.h"
#include "records/units.h"

namespace records {

constinit thread_local block_state blocks;

namespace {

bool block_unit(int u) { return u >= first_block_unit && u <= last_block_unit; }

// How many bytes a file being written may hold beyond what has been handed
// to the disk: every time this much more has been written, the written part
// starts on its way, so that closing the file waits for the last part only.
constexpr long long write_back_step = 8LL << 20;

// Moves the unit's stream to a byte offset, unless it stands there already.
bool seek_to(unit& x, long long offset) {
  if (x.pos == offset) return true;
  if (!platform::seek(x.f, offset)) return false;
  x.pos = offset;
  return true;
}

// The unit, when it is a block file open for reading.
unit* readable(int u) {
  unit& x = unit_at(u);
  if (x.k != kind::block || x.f == nullptr || x.writable) return nullptr;
  return &x;
}

// Reads record n of unit u into buf; false unless all 512 bytes came.
bool read_record(int u, std::int32_t n, unsigned char* buf) {
  unit* x = readable(u);
  if (x == nullptr || !seek_to(*x, static_cast<long long>(n - 1) * record_length)) return false;
  std::size_t got = std::fread(buf, 1, record_length, x->f);
  x->pos += static_cast<long long>(got);
  if (got < record_length) {
    x->at_end = true;
    // The stream stands at the end; the next load seeks afresh.
    std::clearerr(x->f);
    return false;
  }
  return true;
}

void fail(unit& x) {
  if (x.failed) return;
  x.failed = true;
  x.reason = platform::failure_of(errno ? errno : EIO);
}

// Starts the write-back of what was written since the last time, once it
// has grown to write_back_step.
void write_back_early(unit& x) {
  if (x.pos - x.written_back < write_back_step) return;
  if (std::fflush(x.f) != 0) {
    fail(x);
    return;
  }
  platform::write_back(x.f, x.written_back, x.pos);
  x.written_back = x.pos;
}

// Writes len bytes of buf to the file of x from the byte offset at on.
void write_at(unit& x, long long at, const unsigned char* buf, std::size_t len) {
  if (x.k != kind::block || x.f == nullptr || !x.writable) return;
  bool ok = seek_to(x, at);
  if (ok) {
    // A run of records longer than the stream's buffer goes past it.
    std::size_t put = len >= stream_buffer ? platform::write_unbuffered(x.f, buf, len)
                                           : std::fwrite(buf, 1, len, x.f);
    x.pos += static_cast<long long>(put);
    ok = put == len;
  }
  if (!ok) {
    fail(x);
    return;
  }
  write_back_early(x);
}

// Writes len bytes of buf from record n on to the file of x: whole records,
// and a short last one when len is not a multiple of 512.
void write_records(unit& x, std::int32_t n, const unsigned char* buf, std::size_t len) {
  write_at(x, static_cast<long long>(n - 1) * record_length, buf, len);
}

}  // namespace

std::int32_t block_state::load(int u) {
  if (!block_unit(u)) return end_marker;
  if (filebinary[u] <= 0) {
    filebinary[u] = 1;
    rd_.nr[u] = 0;
    rd_.np[u] = 1000;
  }
  std::int32_t n = rd_.nr[u];
  std::int32_t p = rd_.np[u] + 1;
  unsigned char* cht = rd_.cht[u];
  if (p > record_length) {
    std::memset(cht, end_marker, record_length);
    ifine = 1;
    n = n + 1;
    p = 1;
    if (read_record(u, n, cht)) ifine = 0;
    std::int32_t j = record_length;
    while (j > 0 && (cht[j - 1] == end_marker || cht[j - 1] == 0)) --j;
    rd_.last_data[u] = j;
  }
  rd_.np[u] = p;
  rd_.nr[u] = n;
  std::int32_t b = cht[p - 1];
  if (ifine == 0) return b;
  return p > rd_.last_data[u] ? end_marker : b;
}

void block_state::write_slow(int u, std::int32_t code) {
  if (!block_unit(u)) return;
  if (filebinary[u] <= 0) {
    filebinary[u] = 1;
    wr_.nr[u] = 0;
    wr_.np[u] = 0;
  }
  std::int32_t n = wr_.nr[u];
  std::int32_t p = wr_.np[u] + 1;
  if (p > record_length) {
    n = n + 1;
    write_records(unit_at(u), n, wr_.cht[u], record_length);
    p = 1;
  }
  wr_.np[u] = p;
  wr_.nr[u] = n;
  if (code == end_marker || code == kar26) {
    if (p - 1 > 0) write_records(unit_at(u), n + 1, wr_.cht[u], static_cast<std::size_t>(p - 1));
    return;
  }
  wr_.cht[u][p - 1] = static_cast<unsigned char>(code & 0xff);
}

const unsigned char* block_state::unread(int u, std::size_t& n) const {
  n = 0;
  if (!block_unit(u) || filebinary[u] <= 0 || ifine != 0) return nullptr;
  std::int32_t p = rd_.np[u];
  if (p < record_length) n = static_cast<std::size_t>(record_length - p);
  return rd_.cht[u] + p;
}

void block_state::take(int u, std::size_t n) { rd_.np[u] += static_cast<std::int32_t>(n); }

record_run block_state::read_records(int u, unsigned char* dst, std::size_t records) {
  record_run r;
  if (!block_unit(u) || filebinary[u] <= 0 || ifine != 0 || rd_.np[u] != record_length) return r;
  unit* x = readable(u);
  const long long start = static_cast<long long>(rd_.nr[u]) * record_length;
  if (x == nullptr || records == 0 || !seek_to(*x, start)) return r;
  const long long buffer = static_cast<long long>(stream_buffer);
  const long long aligned =
      (start + static_cast<long long>(records * record_length)) / buffer * buffer;
  if (aligned > start) records = static_cast<std::size_t>(aligned - start) / record_length;
  const std::size_t want = records * record_length;
  std::size_t got = std::fread(dst, 1, want, x->f);
  x->pos += static_cast<long long>(got);
  if (got < want) std::clearerr(x->f);  // karfile loads the rest, seeking afresh
  const std::size_t whole = got - got % record_length;
  if (whole == 0) return r;
  const void* stop = std::memchr(dst, end_marker, whole);
  if (stop == nullptr) {
    rd_.nr[u] += static_cast<std::int32_t>(whole / record_length);
    r.bytes = whole;
    r.whole = got == want;
    return r;
  }
  // The reader stands at the byte 26, with its record in the buffer.
  const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - dst);
  const std::size_t record = at / record_length;
  std::memcpy(rd_.cht[u], dst + record * record_length, record_length);
  rd_.nr[u] += static_cast<std::int32_t>(record + 1);
  rd_.np[u] = static_cast<std::int32_t>(at % record_length + 1);
  r.bytes = at;
  r.marker = true;
  return r;
}

long long block_state::data_end(int u) {
  unit* x = block_unit(u) ? readable(u) : nullptr;
  if (x == nullptr) return -1;
  const long long size = platform::size_of(x->f);
  if (size < 0) return -1;
  const long long whole = size / record_length * record_length;
  std::size_t n = static_cast<std::size_t>(size - whole);
  if (n == 0) return size;
  unsigned char last[record_length];
  const bool read = platform::read_at(x->f, whole, last, n) == n;
  x->pos = -1;  // where the stream stands is not known now
  if (!read) return -1;
  while (n > 0 && (last[n - 1] == 0 || last[n - 1] == end_marker)) --n;
  return whole + static_cast<long long>(n);
}

void block_state::resume(int u, long long at) {
  if (!block_unit(u)) return;
  if (unit* x = readable(u)) x->pos = -1;
  filebinary[u] = 1;
  ifine = 0;
  rd_.nr[u] = static_cast<std::int32_t>(at / record_length);
  rd_.np[u] = 1000;  // the next record is loaded first
  for (long long k = at % record_length; k > 0; --k) (void)karfile(u);
}

void block_state::put(int u, const unsigned char* s, std::size_t n) {
  if (block_unit(u)) put_to(unit_at(u), u, s, n);
}

void block_state::put_to(unit& x, int u, const unsigned char* s, std::size_t n) {
  if (!block_unit(u)) return;
  while (n > 0) {
    if (filebinary[u] <= 0) {  // the set-up of the first scrifile
      filebinary[u] = 1;
      wr_.nr[u] = 0;
      wr_.np[u] = 0;
    }
    std::int32_t p = wr_.np[u];
    if (p == record_length) {  // a full buffer goes when the next byte comes
      wr_.nr[u] += 1;
      write_records(x, wr_.nr[u], wr_.cht[u], record_length);
      wr_.np[u] = p = 0;
    }
    if (p == 0 && n > record_length) {
      // Whole records straight from s, keeping at least one byte for the
      // buffer, as the byte-by-byte writer does.
      const std::size_t k = (n - 1) / record_length;
      write_records(x, wr_.nr[u] + 1, s, k * record_length);
      wr_.nr[u] += static_cast<std::int32_t>(k);
      s += k * record_length;
      n -= k * record_length;
      continue;
    }
    const std::size_t c = std::min(n, static_cast<std::size_t>(record_length - p));
    std::memcpy(wr_.cht[u] + p, s, c);
    wr_.np[u] = p + static_cast<std::int32_t>(c);
    s += c;
    n -= c;
  }
}

void block_state::put_records(unit& x, int u, const unsigned char* s, std::size_t n) {
  if (!block_unit(u) || n == 0) return;
  if (filebinary[u] <= 0 || n % record_length != 0 ||
      (wr_.np[u] != 0 && wr_.np[u] != record_length)) {
    put_to(x, u, s, n);  // not at a record's end: as ever
    return;
  }
  if (wr_.np[u] == record_length) {
    wr_.nr[u] += 1;
    write_records(x, wr_.nr[u], wr_.cht[u], record_length);
    wr_.np[u] = 0;
  }
  write_records(x, wr_.nr[u] + 1, s, n);
  wr_.nr[u] += static_cast<std::int32_t>(n / record_length);
}

void block_state::overwrite(int u, long long at, const unsigned char* s, std::size_t n) {
  if (!block_unit(u) || filebinary[u] <= 0 || at < 0) return;
  const long long on_file = static_cast<long long>(wr_.nr[u]) * record_length;
  if (at < on_file) {
    const std::size_t k =
        static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), on_file - at));
    write_at(unit_at(u), at, s, k);
    at += static_cast<long long>(k);
    s += k;
    n -= k;
  }
  const long long in_buffer = at - on_file;
  if (n > 0 && in_buffer + static_cast<long long>(n) <= wr_.np[u])
    std::memcpy(wr_.cht[u] + in_buffer, s, n);
}

void block_state::keep_last(int u, const unsigned char* last) {
  if (!block_unit(u) || filebinary[u] <= 0 || wr_.np[u] != 0 || wr_.nr[u] == 0) return;
  std::memcpy(wr_.cht[u], last, record_length);
  wr_.nr[u] -= 1;
  wr_.np[u] = record_length;
}

}  // namespace records
