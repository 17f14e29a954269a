// SPDX-License-Identifier: LGPL-2.1-or-later
// A byte map applied to a run of bytes: dst[i] = table[src[i]].
#ifndef TRAMUTEX_RECORDS_BYTEMAP_H_
#define TRAMUTEX_RECORDS_BYTEMAP_H_

#include <cstddef>
#include <cstdint>

namespace records {

// Maps n bytes of src through table (256 entries) into dst; dst may be src.
// Uses the processor's vector instructions where it has them (AVX-512 VBMI,
// else AVX2), else map_bytes_portable.
void map_bytes(unsigned char* dst, const unsigned char* src, std::size_t n,
               const unsigned char* table);

// The ways map_bytes can look bytes up, each giving the same bytes.
enum class map_kind { portable, avx2, avx512vbmi };

// True when this processor (and build) can run that way.
bool map_kind_available(map_kind k);

// The way map_bytes takes on this processor.
map_kind map_bytes_kind();

// map_bytes done in way k; in the portable way when k is not available.
void map_bytes_with(map_kind k, unsigned char* dst, const unsigned char* src, std::size_t n,
                    const unsigned char* table);

// The same, one byte at a time, on any processor.
void map_bytes_portable(unsigned char* dst, const unsigned char* src, std::size_t n,
                        const unsigned char* table);

// True when map_bytes uses vector instructions on this processor.
bool map_bytes_vectorised();

// Adds to counts[b] the number of times each byte value b occurs among the
// n bytes of p.
void count_bytes(const unsigned char* p, std::size_t n, long long* counts);

// The same count gathered over many short runs: add() each run, and add_to()
// the counts at the end (or whenever they are wanted).
class byte_tally {
 public:
  void add(const unsigned char* p, std::size_t n);
  // Adds the counts gathered so far to counts[b] (256 entries), and starts
  // again from none.
  void add_to(long long* counts);

 private:
  void spill();  // the tallies into the total
  // Four tallies, so that neighbouring equal bytes do not wait for each
  // other's increment; moved to the total before 32 bits can overflow.
  std::uint32_t t_[4][256] = {};
  long long total_[256] = {};
  std::size_t since_ = 0;
};

}  // namespace records

#endif  // TRAMUTEX_RECORDS_BYTEMAP_H_
