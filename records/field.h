// SPDX-License-Identifier: LGPL-2.1-or-later
// Fixed-length text fields: always N bytes, filled with blanks on the right.
#ifndef TRAMUTEX_RECORDS_FIELD_H_
#define TRAMUTEX_RECORDS_FIELD_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace records {

// Copies s into the n bytes at dst: cut at n, the rest filled with blanks.
void fill_field(char* dst, std::size_t n, std::string_view s);

// Compares two texts as fixed fields: the shorter is taken as filled with
// blanks, characters compare as unsigned bytes. Returns <0, 0 or >0.
int compare(std::string_view a, std::string_view b);

// True when the character's code, as an unsigned byte, is greater than 32.
inline bool above_blank(char c) { return static_cast<unsigned char>(c) > 32; }

// True when the first two characters of s compare greater than two blanks:
// the test that tells an empty reply or a blank folder line from a real one.
inline bool nonblank2(std::string_view s) { return compare(s.substr(0, 2), "  ") > 0; }

template <std::size_t N>
struct field {
  std::array<char, N> c;

  field() { c.fill(' '); }
  explicit field(std::string_view s) { set(s); }

  // Cut at N, blank-fill the rest.
  void set(std::string_view s) { fill_field(c.data(), N, s); }
  // Length without trailing blanks.
  std::size_t sig() const {
    std::size_t n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return n;
  }
  std::string_view view() const { return {c.data(), N}; }
  // The first n characters, n clamped to 0..N.
  std::string_view head(long n) const {
    if (n < 0) n = 0;
    return {c.data(), static_cast<std::size_t>(n) < N ? static_cast<std::size_t>(n) : N};
  }
  std::string_view trimmed() const { return {c.data(), sig()}; }
  // Position pos counted from 1; positions outside 1..N read as a blank.
  char at(long pos) const {
    return pos >= 1 && static_cast<std::size_t>(pos) <= N ? c[pos - 1] : ' ';
  }
  static constexpr std::size_t size() { return N; }
};

}  // namespace records

#endif  // TRAMUTEX_RECORDS_FIELD_H_
