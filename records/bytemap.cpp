#include "records/bytemap.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRAMUTEX_BYTEMAP_AVX2 1
#include <immintrin.h>
#endif

void count_bytes(const unsigned char* p, std::size_t n, long long* counts) {
  // Four tallies, so that neighbouring equal bytes do not wait for each
  // other's increment; each run is short enough for 32 bits.
  constexpr std::size_t run = std::size_t{1} << 30;
  while (n > 0) {
    const std::size_t m = n < run ? n : run;
    std::uint32_t t[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= m; i += 4) {
      ++t[0][p[i]];
      ++t[1][p[i + 1]];
      ++t[2][p[i + 2]];
      ++t[3][p[i + 3]];
    }
    for (; i < m; ++i) ++t[0][p[i]];
    for (int b = 0; b < 256; ++b)
      counts[b] += static_cast<long long>(t[0][b]) + t[1][b] + t[2][b] + t[3][b];
    p += m;
    n -= m;
  }
}

void map_bytes_portable(unsigned char* dst, const unsigned char* src, std::size_t n,
                        const unsigned char* table) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

#ifdef TRAMUTEX_BYTEMAP_AVX2

namespace {

// 32 bytes at a time. The table is two halves (bytes below 128 and from 128
// on) of eight rows of 16 entries; a row is looked up by the low half-byte
// with vpshufb, which gives 0 where the index has its top bit set. With the
// index lowered by 16 after each row, a byte of row k takes part in rows 0
// to k of its half and in no other, so rows stored as the XOR of each row
// with the one before add up to row k. The top bit of the byte then picks
// the half.
__attribute__((target("avx2"))) void map_bytes_avx2(unsigned char* dst, const unsigned char* src,
                                                    std::size_t n, const unsigned char* table) {
  __m256i low_rows[8], high_rows[8];
  for (int h = 0; h < 8; ++h) {
    alignas(16) unsigned char low[16], high[16];
    for (int l = 0; l < 16; ++l) {
      low[l] = table[16 * h + l] ^ (h > 0 ? table[16 * (h - 1) + l] : 0);
      high[l] = table[128 + 16 * h + l] ^ (h > 0 ? table[128 + 16 * (h - 1) + l] : 0);
    }
    low_rows[h] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low)));
    high_rows[h] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high)));
  }
  const __m256i row_step = _mm256_set1_epi8(16);
  const __m256i low_seven = _mm256_set1_epi8(0x7f);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i index = _mm256_and_si256(x, low_seven);
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    for (int h = 0; h < 8; ++h) {
      low = _mm256_xor_si256(low, _mm256_shuffle_epi8(low_rows[h], index));
      high = _mm256_xor_si256(high, _mm256_shuffle_epi8(high_rows[h], index));
      index = _mm256_sub_epi8(index, row_step);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(low, high, x));
  }
  map_bytes_portable(dst + i, src + i, n - i, table);
}

}  // namespace

bool map_bytes_vectorised() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void map_bytes(unsigned char* dst, const unsigned char* src, std::size_t n,
               const unsigned char* table) {
  if (map_bytes_vectorised())
    map_bytes_avx2(dst, src, n, table);
  else
    map_bytes_portable(dst, src, n, table);
}

#else

bool map_bytes_vectorised() { return false; }

void map_bytes(unsigned char* dst, const unsigned char* src, std::size_t n,
               const unsigned char* table) {
  map_bytes_portable(dst, src, n, table);
}

#endif
