// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/source.h"

#include <array>
#include <cstdint>

#include "tables/cells.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRAMUTEX_SOURCE_SSSE3 1
#include <immintrin.h>
#endif

namespace tables {

namespace {

constexpr char32_t byte_order_mark = 0xfeff;

#ifdef TRAMUTEX_SOURCE_SSSE3

// Sixteen characters, 48 bytes, in three vectors of 16. The byte at
// position q of the 48 is byte q % 3 of character q / 3.
struct shuffles {
  // For vector v and each character: where its second (or third) byte is in
  // v, or 0x80 (which gives 0) when it lies in another vector.
  std::array<std::array<unsigned char, 16>, 3> second, third;
  // Each byte's mask and the bits it must then have: E2, A0 to A3, 80 to BF.
  std::array<std::array<unsigned char, 16>, 3> mask, bits;
};

constexpr shuffles make_shuffles() {
  shuffles t{};
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 16; ++i) {
      const int second = 3 * i + 1, third = 3 * i + 2, q = 16 * v + i;
      t.second[v][i] = static_cast<unsigned char>(second / 16 == v ? second % 16 : 0x80);
      t.third[v][i] = static_cast<unsigned char>(third / 16 == v ? third % 16 : 0x80);
      constexpr unsigned char masks[3] = {0xff, 0xfc, 0xc0}, bits[3] = {braille_lead, 0xa0, 0x80};
      t.mask[v][i] = masks[q % 3];
      t.bits[v][i] = bits[q % 3];
    }
  return t;
}

constexpr shuffles the_shuffles = make_shuffles();

__m128i vec(const std::array<unsigned char, 16>& a) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
}

// Decodes sixteen characters at a time while they are all braille; returns
// how many characters it took (the cells of all of them in cells). Stops
// at the first character that is not braille, with the cells before it.
__attribute__((target("ssse3"))) std::size_t cells_ssse3(const unsigned char* p, std::size_t len,
                                                         unsigned char* cells, std::size_t max) {
  const shuffles& t = the_shuffles;
  std::size_t n = 0;
  while (len >= 48 && max - n >= 16) {
    __m128i v[3], second = _mm_setzero_si128(), third = _mm_setzero_si128();
    unsigned long long good = 0;
    for (int k = 0; k < 3; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i ok = _mm_cmpeq_epi8(_mm_and_si128(v[k], vec(t.mask[k])), vec(t.bits[k]));
      good |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(ok)))
              << (16 * k);
      second = _mm_or_si128(second, _mm_shuffle_epi8(v[k], vec(t.second[k])));
      third = _mm_or_si128(third, _mm_shuffle_epi8(v[k], vec(t.third[k])));
    }
    // Dots 7 and 8 from the second byte's low bits, dots 1 to 6 from the
    // third's; the shift of 16-bit lanes moves no bit across a byte here.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(second, _mm_set1_epi8(0x03)), 6);
    const __m128i cell = _mm_or_si128(high, _mm_and_si128(third, _mm_set1_epi8(0x3f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + n), cell);
    if (good != (1ull << 48) - 1) {
      // The characters before the first byte out of place.
      return n + static_cast<std::size_t>(__builtin_ctzll(~good)) / 3;
    }
    n += 16;
    p += 48;
    len -= 48;
  }
  return n;
}

// Where the second and third bytes of 32 characters are among 96 bytes, and
// each byte's mask and bits, for the lookups of AVX-512.
struct wide_shuffles {
  std::array<unsigned char, 64> second, third;
  std::array<unsigned char, 128> mask, bits;  // 96 of them used
};

constexpr wide_shuffles make_wide_shuffles() {
  wide_shuffles t{};
  constexpr unsigned char masks[3] = {0xff, 0xfc, 0xc0}, bits[3] = {braille_lead, 0xa0, 0x80};
  for (int i = 0; i < 32; ++i) {
    t.second[i] = static_cast<unsigned char>(3 * i + 1);
    t.third[i] = static_cast<unsigned char>(3 * i + 2);
  }
  for (int q = 0; q < 128; ++q) {
    t.mask[q] = masks[q % 3];
    t.bits[q] = bits[q % 3];
  }
  return t;
}

constexpr wide_shuffles the_wide_shuffles = make_wide_shuffles();

// The same, 32 characters at a time: the bytes picked from two vectors of 64
// with vpermi2b.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t cells_vbmi(
    const unsigned char* p, std::size_t len, unsigned char* cells, std::size_t max) {
  const wide_shuffles& t = the_wide_shuffles;
  const __m512i second_at = _mm512_loadu_si512(t.second.data());
  const __m512i third_at = _mm512_loadu_si512(t.third.data());
  const __m512i mask_lo = _mm512_loadu_si512(t.mask.data());
  const __m512i bits_lo = _mm512_loadu_si512(t.bits.data());
  const __m512i mask_hi = _mm512_loadu_si512(t.mask.data() + 64);
  const __m512i bits_hi = _mm512_loadu_si512(t.bits.data() + 64);
  constexpr __mmask64 half = 0xffffffffull;
  std::size_t n = 0;
  while (len >= 96 && max - n >= 32) {
    const __m512i lo = _mm512_loadu_si512(p);
    const __m512i hi = _mm512_maskz_loadu_epi8(half, p + 64);  // 32 bytes, then zeros
    const unsigned long long good_lo =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(lo, mask_lo), bits_lo);
    const unsigned good_hi = static_cast<unsigned>(
        _mm512_mask_cmpeq_epi8_mask(half, _mm512_and_si512(hi, mask_hi), bits_hi));
    const __m512i second = _mm512_permutex2var_epi8(lo, second_at, hi);
    const __m512i third = _mm512_permutex2var_epi8(lo, third_at, hi);
    const __m512i high = _mm512_slli_epi16(_mm512_and_si512(second, _mm512_set1_epi8(0x03)), 6);
    const __m512i cell = _mm512_or_si512(high, _mm512_and_si512(third, _mm512_set1_epi8(0x3f)));
    _mm512_mask_storeu_epi8(cells + n, half, cell);
    if (good_lo != ~0ull) return n + static_cast<std::size_t>(__builtin_ctzll(~good_lo)) / 3;
    if (good_hi != 0xffffffffu)
      return n + static_cast<std::size_t>(64 + __builtin_ctz(~good_hi)) / 3;
    n += 32;
    p += 96;
    len -= 96;
  }
  return n;
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}

bool has_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return yes;
}

#endif

}  // namespace

bool cell_decoder_available(cell_decoder k) {
  switch (k) {
    case cell_decoder::portable:
      return true;
#ifdef TRAMUTEX_SOURCE_SSSE3
    case cell_decoder::ssse3:
      return has_ssse3();
    case cell_decoder::avx512vbmi:
      return has_vbmi();
#endif
    default:
      return false;
  }
}

cell_decoder source_reader::best_decoder() {
  static const cell_decoder best =
      cell_decoder_available(cell_decoder::avx512vbmi) ? cell_decoder::avx512vbmi
      : cell_decoder_available(cell_decoder::ssse3)    ? cell_decoder::ssse3
                                                       : cell_decoder::portable;
  return best;
}

std::size_t source_reader::decode_with(cell_decoder k, const unsigned char* p, std::size_t len,
                                       unsigned char* cells, std::size_t max) {
  std::size_t n = 0;
#ifdef TRAMUTEX_SOURCE_SSSE3
  if (k == cell_decoder::avx512vbmi && has_vbmi()) {
    n = cells_vbmi(p, len, cells, max);
    // Fewer than 32 characters left in the data or in cells: sixteen at a
    // time, then one at a time.
    if (len - 3 * n < 96 || max - n < 32)
      n += cells_ssse3(p + 3 * n, len - 3 * n, cells + n, max - n);
  } else if (k != cell_decoder::portable && has_ssse3()) {
    n = cells_ssse3(p, len, cells, max);
  }
#else
  (void)k;
#endif
  for (int cell; n < max && 3 * n + 3 <= len && (cell = cell_at(p + 3 * n)) >= 0; ++n)
    cells[n] = static_cast<unsigned char>(cell);
  return n;
}

int source_reader::next_unicode() {
  for (;;) {
    int b = take();
    if (b < 0) return end_of_data;
    where_ = bytes_;
    if (b < 0x80) return b <= 32 ? b : symbol_other;
    // The well-formed sequences: the number of bytes that follow the first,
    // and the range of the second (the others are 80 to BF).
    int follow = 0, lo = 0x80, hi = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      follow = 1;
    } else if (b == 0xe0) {
      follow = 2;
      lo = 0xa0;
    } else if (b == 0xed) {
      follow = 2;
      hi = 0x9f;
    } else if (b >= 0xe1 && b <= 0xef) {
      follow = 2;
    } else if (b == 0xf0) {
      follow = 3;
      lo = 0x90;
    } else if (b >= 0xf1 && b <= 0xf3) {
      follow = 3;
    } else if (b == 0xf4) {
      follow = 3;
      hi = 0x8f;
    } else {
      return symbol_invalid;
    }
    char32_t cp = static_cast<char32_t>(b & (0x3f >> follow));
    for (int k = 0; k < follow; ++k) {
      int c = take();
      if (c < 0) return symbol_invalid;
      if (c < lo || c > hi) {
        held_ = c;  // it may begin the next sequence
        return symbol_invalid;
      }
      lo = 0x80;
      hi = 0xbf;
      cp = cp << 6 | static_cast<char32_t>(c & 0x3f);
    }
    if (cp >= braille_first && cp <= braille_first + 0xff)
      return symbol_cell + static_cast<int>(cp - braille_first);
    if (cp == byte_order_mark && where_ == 1) continue;
    return symbol_other;
  }
}

}  // namespace tables
