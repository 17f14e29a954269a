#include "records/blockpass.h"

#include <algorithm>
#include <cstring>

#include "records/blockfile.h"
#include "records/units.h"

long long passfile(int from, int to, const std::int32_t* map) {
  unsigned char m[256];
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(map[i] & 0xff);
  long long bytes = 0;
  for (;;) {
    if (unit_at(to).failed) break;  // the output is lost: read no further
    // One byte through the reader and the writer themselves: this loads the
    // next record, or flushes a full buffer, whenever one is due.
    std::int32_t b = karfile(from);
    if (b == end_marker) break;
    scrifile(to, m[b]);
    ++bytes;
    // A short last record goes byte by byte; so does everything for an
    // output unit without block state, which the writer ignores.
    if (ifine != 0 || to < first_block_unit || to > last_block_unit) continue;
    // The rest of a complete record, as far as the writer's buffer has room.
    std::int32_t rp = reader::np[from];
    std::int32_t wp = writer::np[to];
    std::int32_t k = std::min(record_length - rp, record_length - wp);
    const unsigned char* s = reader::cht[from] + rp;
    unsigned char* d = writer::cht[to] + wp;
    const void* stop = std::memchr(s, end_marker, static_cast<std::size_t>(k));
    std::int32_t i = stop == nullptr
                         ? k
                         : static_cast<std::int32_t>(static_cast<const unsigned char*>(stop) - s);
    for (std::int32_t j = 0; j < i; ++j) d[j] = m[s[j]];
    reader::np[from] = rp + i;
    writer::np[to] = wp + i;
    bytes += i;
    if (i < k) {  // a byte 26 inside the data: handed out, and the end
      reader::np[from] = rp + i + 1;
      break;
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
    if (ifine != 0 || u < first_block_unit || u > last_block_unit) continue;
    std::int32_t rp = reader::np[u];
    std::size_t k = std::min(static_cast<std::size_t>(record_length - rp), max - n);
    const unsigned char* s = reader::cht[u] + rp;
    const void* stop = std::memchr(s, end_marker, k);
    std::size_t i =
        stop == nullptr ? k : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - s);
    std::memcpy(dst + n, s, i);
    n += i;
    reader::np[u] = rp + static_cast<std::int32_t>(i);
    if (i < k) {  // a byte 26 inside the data: read, and the end
      reader::np[u] += 1;
      ended = true;
      break;
    }
  }
  return n;
}

void scrifile_run(int u, const unsigned char* src, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // One byte through the writer itself, which writes a full buffer when due.
    scrifile(u, src[i++]);
    if (u < first_block_unit || u > last_block_unit) continue;
    std::int32_t wp = writer::np[u];
    std::size_t k = std::min(static_cast<std::size_t>(record_length - wp), n - i);
    std::memcpy(writer::cht[u] + wp, src + i, k);
    writer::np[u] = wp + static_cast<std::int32_t>(k);
    i += k;
  }
}
