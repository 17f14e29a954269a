// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/bytemap.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRAMUTEX_BYTEMAP_AVX2 1
#include <immintrin.h>
#endif

namespace records {

void count_bytes(const unsigned char* p, std::size_t n, long long* counts) {
  byte_tally t;
  t.add(p, n);
  t.add_to(counts);
}

void byte_tally::add(const unsigned char* p, std::size_t n) {
  constexpr std::size_t run = std::size_t{1} << 30;
  while (n > 0) {
    if (since_ >= run) spill();
    const std::size_t m = n < run - since_ ? n : run - since_;
    std::size_t i = 0;
    for (; i + 4 <= m; i += 4) {
      ++t_[0][p[i]];
      ++t_[1][p[i + 1]];
      ++t_[2][p[i + 2]];
      ++t_[3][p[i + 3]];
    }
    for (; i < m; ++i) ++t_[0][p[i]];
    since_ += m;
    p += m;
    n -= m;
  }
}

void byte_tally::spill() {
  for (int b = 0; b < 256; ++b) {
    total_[b] += static_cast<long long>(t_[0][b]) + t_[1][b] + t_[2][b] + t_[3][b];
    t_[0][b] = t_[1][b] = t_[2][b] = t_[3][b] = 0;
  }
  since_ = 0;
}

void byte_tally::add_to(long long* counts) {
  spill();
  for (int b = 0; b < 256; ++b) {
    counts[b] += total_[b];
    total_[b] = 0;
  }
}

void map_bytes_portable(unsigned char* dst, const unsigned char* src, std::size_t n,
                        const unsigned char* table) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

#ifdef TRAMUTEX_BYTEMAP_AVX2

namespace {

// 32 bytes at a time. The table is four quarters (bytes 0 to 63, 64 to 127,
// 128 to 191, 192 to 255) of four rows of 16 entries; a row is looked up by
// the low half-byte with vpshufb, which gives 0 where the index has its top
// bit set. The index is the byte's low six bits, lowered by 16 after each
// row, so a byte of row k takes part in rows 0 to k of every quarter and in
// no other: with rows stored as the XOR of each row with the one before, the
// four rows of a quarter add up to row k. Bits 6 and 7 of the byte then pick
// the quarter. (Four quarters need fewer steps than two halves of eight rows,
// and fewer selections than sixteen single rows.)
__attribute__((target("avx2"))) void map_bytes_avx2(unsigned char* dst, const unsigned char* src,
                                                    std::size_t n, const unsigned char* table) {
  __m256i rows[4][4];
  for (int q = 0; q < 4; ++q) {
    for (int h = 0; h < 4; ++h) {
      alignas(16) unsigned char row[16];
      const unsigned char* t = table + 64 * q + 16 * h;
      for (int l = 0; l < 16; ++l) row[l] = t[l] ^ (h > 0 ? t[l - 16] : 0);
      rows[q][h] =
          _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
    }
  }
  const __m256i row_step = _mm256_set1_epi8(16);
  const __m256i low_six = _mm256_set1_epi8(0x3f);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i index = _mm256_and_si256(x, low_six);
    __m256i q0 = _mm256_shuffle_epi8(rows[0][0], index);
    __m256i q1 = _mm256_shuffle_epi8(rows[1][0], index);
    __m256i q2 = _mm256_shuffle_epi8(rows[2][0], index);
    __m256i q3 = _mm256_shuffle_epi8(rows[3][0], index);
    for (int h = 1; h < 4; ++h) {
      index = _mm256_sub_epi8(index, row_step);
      q0 = _mm256_xor_si256(q0, _mm256_shuffle_epi8(rows[0][h], index));
      q1 = _mm256_xor_si256(q1, _mm256_shuffle_epi8(rows[1][h], index));
      q2 = _mm256_xor_si256(q2, _mm256_shuffle_epi8(rows[2][h], index));
      q3 = _mm256_xor_si256(q3, _mm256_shuffle_epi8(rows[3][h], index));
    }
    // vpblendvb picks by the top bit of each byte: bit 6 moved there, then bit 7.
    const __m256i bit6 = _mm256_add_epi8(x, x);
    const __m256i low = _mm256_blendv_epi8(q0, q1, bit6);
    const __m256i high = _mm256_blendv_epi8(q2, q3, bit6);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(low, high, x));
  }
  map_bytes_portable(dst + i, src + i, n - i, table);
}

// 64 bytes at a time, where the processor can permute bytes across two
// registers (AVX-512 VBMI): vpermi2b looks a byte up by its low seven bits
// in 128 table entries, once in each half of the table, and the byte's top
// bit picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void map_bytes_vbmi(
    unsigned char* dst, const unsigned char* src, std::size_t n, const unsigned char* table) {
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(src + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
  if (i == n) return;
  // The last bytes in one masked step: the short runs of a Unicode source's
  // cells come here often.
  const __mmask64 rest = (1ull << (n - i)) - 1;
  const __m512i x = _mm512_maskz_loadu_epi8(rest, src + i);
  const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
  _mm512_mask_storeu_epi8(dst + i, rest, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
}

}  // namespace

bool map_kind_available(map_kind k) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool vbmi = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vbmi");
  switch (k) {
    case map_kind::portable:
      return true;
    case map_kind::avx2:
      return avx2;
    case map_kind::avx512vbmi:
      return vbmi;
  }
  return false;
}

void map_bytes_with(map_kind k, unsigned char* dst, const unsigned char* src, std::size_t n,
                    const unsigned char* table) {
  if (k == map_kind::avx512vbmi && map_kind_available(k))
    map_bytes_vbmi(dst, src, n, table);
  else if (k == map_kind::avx2 && map_kind_available(k))
    map_bytes_avx2(dst, src, n, table);
  else
    map_bytes_portable(dst, src, n, table);
}

#else

bool map_kind_available(map_kind k) { return k == map_kind::portable; }

void map_bytes_with(map_kind, unsigned char* dst, const unsigned char* src, std::size_t n,
                    const unsigned char* table) {
  map_bytes_portable(dst, src, n, table);
}

#endif

map_kind map_bytes_kind() {
  static const map_kind best = map_kind_available(map_kind::avx512vbmi) ? map_kind::avx512vbmi
                               : map_kind_available(map_kind::avx2)     ? map_kind::avx2
                                                                        : map_kind::portable;
  return best;
}

bool map_bytes_vectorised() { return map_bytes_kind() != map_kind::portable; }

void map_bytes(unsigned char* dst, const unsigned char* src, std::size_t n,
               const unsigned char* table) {
  map_bytes_with(map_bytes_kind(), dst, src, n, table);
}

}  // namespace records
