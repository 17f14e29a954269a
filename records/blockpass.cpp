// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/blockpass.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "records/blockfile.h"
#include "records/bytemap.h"
#include "records/units.h"

namespace {

// Whole records read at a time: a quarter of a MiB, read, mapped and written
// while it is still in the processor's cache.
constexpr std::size_t run_records = 512;

}  // namespace

long long passfile(int from, int to, const std::int32_t* map) {
  unsigned char m[256];
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(map[i] & 0xff);
  return passfile(from, to, m, nullptr);
}

long long passfile(int from, int to, const unsigned char* m, long long* counts) {
  const bool runs = to >= first_block_unit && to <= last_block_unit;
  std::unique_ptr<unsigned char[]> buffer;
  long long bytes = 0;
  for (;;) {
    if (unit_at(to).failed) break;  // the output is lost: read no further
    // One byte through the reader and the writer themselves: this loads the
    // next record, or flushes a full buffer, whenever one is due.
    std::int32_t b = karfile(from);
    if (b == end_marker) break;
    scrifile(to, m[b]);
    ++bytes;
    if (counts != nullptr) ++counts[b];
    // A short last record goes byte by byte; so does everything for an
    // output unit without block state, which the writer ignores.
    if (!runs) continue;
    // The rest of the record in the reader's buffer.
    std::size_t n = 0;
    const unsigned char* s = blocks.unread(from, n);
    if (n == 0) continue;
    const void* stop = std::memchr(s, end_marker, n);
    if (stop != nullptr) n = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - s);
    unsigned char mapped[record_length];
    if (counts != nullptr) count_bytes(s, n, counts);
    map_bytes(mapped, s, n, m);
    blocks.take(from, n);
    blocks.put(to, mapped, n);
    bytes += static_cast<long long>(n);
    if (stop != nullptr) {  // a byte 26 inside the data: handed out, and the end
      blocks.take(from, 1);
      break;
    }
    // Then whole records straight from the file, as long as they come whole.
    if (!buffer) buffer = std::make_unique<unsigned char[]>(run_records * record_length);
    for (;;) {
      record_run r = blocks.read_records(from, buffer.get(), run_records);
      if (counts != nullptr) count_bytes(buffer.get(), r.bytes, counts);
      map_bytes(buffer.get(), buffer.get(), r.bytes, m);
      blocks.put(to, buffer.get(), r.bytes);
      bytes += static_cast<long long>(r.bytes);
      if (r.marker) return bytes;
      if (!r.whole || unit_at(to).failed) break;
    }
  }
  return bytes;
}

std::size_t karfile_run(int u, unsigned char* dst, std::size_t max, bool& ended) {
  ended = false;
  std::size_t n = 0;
  while (n < max) {
    // One byte through the reader itself, which loads a record when due.
    std::int32_t b = karfile(u);
    if (b == end_marker) {
      ended = true;
      break;
    }
    dst[n++] = static_cast<unsigned char>(b);
    // The rest of the record in the reader's buffer, as far as there is room.
    std::size_t k = 0;
    const unsigned char* s = blocks.unread(u, k);
    k = std::min(k, max - n);
    const void* stop = k == 0 ? nullptr : std::memchr(s, end_marker, k);
    std::size_t i =
        stop == nullptr ? k : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - s);
    if (i > 0) std::memcpy(dst + n, s, i);
    n += i;
    blocks.take(u, i);
    if (stop != nullptr) {  // a byte 26 inside the data: read, and the end
      blocks.take(u, 1);
      ended = true;
      break;
    }
    // Then whole records straight from the file, as many as fit.
    if (max - n >= record_length) {
      record_run r = blocks.read_records(u, dst + n, (max - n) / record_length);
      n += r.bytes;
      if (r.marker) {
        ended = true;
        break;
      }
    }
  }
  return n;
}

void scrifile_run(int u, const unsigned char* src, std::size_t n) { blocks.put(u, src, n); }
