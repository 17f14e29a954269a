// SPDX-License-Identifier: LGPL-2.1-or-later
// A byte map applied to a run of bytes: dst[i] = table[src[i]].
#ifndef TRAMUTEX_RECORDS_BYTEMAP_H_
#define TRAMUTEX_RECORDS_BYTEMAP_H_

#include <cstddef>

// Maps n bytes of src through table (256 entries) into dst; dst may be src.
// Uses the processor's vector instructions where it has them (AVX2), else
// map_bytes_portable.
void map_bytes(unsigned char* dst, const unsigned char* src, std::size_t n,
               const unsigned char* table);

// The same, one byte at a time, on any processor.
void map_bytes_portable(unsigned char* dst, const unsigned char* src, std::size_t n,
                        const unsigned char* table);

// True when map_bytes uses vector instructions on this processor.
bool map_bytes_vectorised();

// Adds to counts[b] the number of times each byte value b occurs among the
// n bytes of p.
void count_bytes(const unsigned char* p, std::size_t n, long long* counts);

#endif  // TRAMUTEX_RECORDS_BYTEMAP_H_
