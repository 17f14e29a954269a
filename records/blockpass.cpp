#include "records/blockpass.h"

#include <algorithm>

#include "records/blockfile.h"

long long passfile(int from, int to, const std::int32_t* map) {
  unsigned char m[256];
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(map[i] & 0xff);
  long long bytes = 0;
  for (;;) {
    // One byte through the reader and the writer themselves: this loads the
    // next record, or flushes a full buffer, whenever one is due.
    std::int32_t b = karfile(from);
    if (b == end_marker) break;
    scrifile(to, m[b]);
    ++bytes;
    if (ifine != 0) continue;  // a short last record: byte by byte
    // The rest of a complete record, as far as the writer's buffer has room.
    std::int32_t rp = reader::np[from];
    std::int32_t wp = writer::np[to];
    std::int32_t k = std::min(record_length - rp, record_length - wp);
    const unsigned char* s = reader::cht[from] + rp;
    unsigned char* d = writer::cht[to] + wp;
    std::int32_t i = 0;
    while (i < k && s[i] != end_marker) {
      d[i] = m[s[i]];
      ++i;
    }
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
