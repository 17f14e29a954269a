// SPDX-License-Identifier: LGPL-2.1-or-later
// The source of a conversion read as symbols: the bytes of a print file, or
// the characters of a Unicode braille file, both through the block reader,
// so that the data ends where the reader ends it (the first byte 26, and a
// short last record without its trailing bytes 0 and 26).
#ifndef TRAMUTEX_TABLES_SOURCE_H_
#define TRAMUTEX_TABLES_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/units.h"

namespace tables {

// The symbols a source hands out:
//   0 to 255          a byte of a print file; in a Unicode source, only the
//                     bytes 0 to 32, which pass as layout
//   symbol_cell + c   in a Unicode source, the braille character of cell c
//   symbol_other      in a Unicode source, any other character
//   symbol_invalid    in a Unicode source, a stretch of bytes that is not
//                     UTF-8: the longest start of a well-formed sequence,
//                     or a byte that no sequence can begin with
constexpr int symbol_cell = 256;
constexpr int symbol_other = 512;
constexpr int symbol_invalid = 513;
constexpr int symbols = 514;
constexpr int end_of_data = -1;

// The ways of decoding many braille characters at once. Each gives the same
// cells; next_cells uses the quickest the processor has.
enum class cell_decoder { portable, ssse3, avx512vbmi };

// True when this processor (and this build) has the decoder k.
bool cell_decoder_available(cell_decoder k);

// Reads the block file open on a unit as symbols. A UTF-8 byte order mark
// at the very start of a Unicode source is no symbol: it is skipped. It
// takes the data from the block reader in runs of whole records, so the
// reader's one end-of-data flag holds for the unit at every run: two
// readers on two units may be read in turn.
// REQUIRES: the unit was opened as a block file and filereset since.
class source_reader {
 public:
  source_reader(int u, bool unicode) : u_(u), unicode_(unicode) {}
  // The same from the byte after the first before bytes of the data on, as
  // block_state::resume leaves the unit's reader there: where() and bytes()
  // count from the file's start. It must stand between two symbols.
  source_reader(int u, bool unicode, long long before) : u_(u), unicode_(unicode), bytes_(before) {}
  // Reads a stream whole, as it is, without the block reader's rules: for
  // a file that holds exactly the bytes a pass wrote.
  source_reader(std::FILE* f, bool unicode) : u_(0), unicode_(unicode), f_(f) {}
  // Reads the n bytes at data as the whole data, as they are, the first of
  // them at position before + 1 of the file (where() and bytes() count from
  // the file's start): for a part of a source taken from the block reader
  // already, in which every character that begins there ends. The bytes
  // stay where they are, and must while the reader lives.
  source_reader(const unsigned char* data, std::size_t n, long long before, bool unicode)
      : u_(0), unicode_(unicode), ended_(true), bytes_(before), len_(n), data_(data) {}
  // The data is taken in runs of this many bytes.
  static constexpr std::size_t run_bytes = 128 * records::record_length;
  source_reader(const source_reader&) = delete;
  source_reader& operator=(const source_reader&) = delete;

  // The next symbol, or end_of_data once the data is exhausted (and at
  // every call after that).
  int next() {
    if (!unicode_) {
      int b = take();
      if (b < 0) return end_of_data;
      where_ = bytes_;
      return b;
    }
    // A braille character or a byte below 128 whole in the buffer: at once.
    if (held_ < 0 && len_ - at_ >= 3) {
      const unsigned char* p = data_ + at_;
      if (p[0] == 0xe2 && (p[1] & 0xfc) == 0xa0 && (p[2] & 0xc0) == 0x80) {
        at_ += 3;
        where_ = bytes_ + 1;
        bytes_ += 3;
        return symbol_cell + ((p[1] & 0x03) << 6 | (p[2] & 0x3f));
      }
      if (p[0] < 0x80) {
        at_ += 1;
        where_ = ++bytes_;
        return p[0] <= 32 ? p[0] : symbol_other;
      }
    }
    return next_unicode();
  }

  // For a Unicode source: the braille characters that come next, as next()
  // would hand them out, as far as they follow one another whole in the
  // data at hand; their cells go to cells (at most max of them), and their
  // number is returned. None when anything else comes next, or fewer than
  // three bytes are at hand: next() takes it.
  std::size_t next_cells(unsigned char* cells, std::size_t max) {
    if (!unicode_ || held_ >= 0 || data_ == nullptr) return 0;
    const unsigned char* p = data_ + at_;
    const std::size_t len = len_ - at_;
    // The first characters one at a time, here: most runs are words of a
    // few cells, for which the vector ways would cost more than they save.
    std::size_t n = 0;
    for (int cell;
         n < max && n < first_cells && 3 * n + 3 <= len && (cell = cell_at(p + 3 * n)) >= 0; ++n)
      cells[n] = static_cast<unsigned char>(cell);
    if (n == 0) return 0;
    if (n == first_cells) n = more_cells(p, len, cells, max, n);
    at_ += 3 * n;
    bytes_ += static_cast<long long>(3 * n);
    where_ = bytes_ - 2;
    return n;
  }

  // The cells of the braille characters that follow one another whole from
  // p (len bytes), at most max of them, decoded with k (or a slower way
  // where the processor lacks k); their number.
  static std::size_t decode_with(cell_decoder k, const unsigned char* p, std::size_t len,
                                 unsigned char* cells, std::size_t max);

  // The position in the file, from 1, of the first byte of the symbol
  // handed out last.
  long long where() const { return where_; }

  // The bytes of data read so far.
  long long bytes() const { return bytes_; }

  // For a print file: the bytes that would be handed out next, as many as
  // are at hand (refilled when none are), which count as handed out; p gets
  // their start. Returns their number, 0 at the end of the data.
  std::size_t next_run(const unsigned char*& p) {
    if (at_ == len_ && !refill()) return 0;
    p = data_ + at_;
    std::size_t n = len_ - at_;
    at_ = len_;
    bytes_ += static_cast<long long>(n);
    return n;
  }

 private:
  // The next byte of the data (one held back comes first), or -1.
  int take() {
    if (held_ >= 0) {
      int b = held_;
      held_ = -1;
      return b;
    }
    if (at_ == len_ && !refill()) return -1;
    ++bytes_;
    return data_[at_++];
  }

  // The next run of data from the block reader; false at the end.
  bool refill() {
    if (ended_) return false;
    at_ = 0;
    if (!buf_) {
      buf_ = std::make_unique<unsigned char[]>(run_bytes);
      data_ = buf_.get();
    }
    if (f_ != nullptr) {
      len_ = std::fread(buf_.get(), 1, run_bytes, f_);
      ended_ = len_ < run_bytes;
    } else {
      len_ = records::karfile_run(u_, buf_.get(), run_bytes, ended_);
    }
    return len_ > 0;
  }

  int next_unicode();

  static constexpr std::size_t first_cells = 16;
  // The cell of a braille character whose three bytes are at p, or -1 when
  // they are not one: E2, A0 to A3, 80 to BF, checked as one word.
  static int cell_at(const unsigned char* p) {
    const std::uint32_t w =
        p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
    if ((w & 0xc0fcffu) != 0x80a0e2u) return -1;
    return static_cast<int>((w >> 8 & 0x03) << 6 | (w >> 16 & 0x3f));
  }
  // The run of next_cells on from n characters (at p, len bytes at hand),
  // with the vector instructions the processor has; the new n.
  static std::size_t more_cells(const unsigned char* p, std::size_t len, unsigned char* cells,
                                std::size_t max, std::size_t n) {
    return n + decode_with(best_decoder(), p + 3 * n, len - 3 * n, cells + n, max - n);
  }
  static cell_decoder best_decoder();

  int u_;
  bool unicode_;
  std::FILE* f_ = nullptr;
  bool ended_ = false;  // the block reader has met the end of the data
  int held_ = -1;       // a byte that ended an ill-formed sequence, read again
  long long bytes_ = 0;
  long long where_ = 0;
  std::size_t at_ = 0, len_ = 0;
  const unsigned char* data_ = nullptr;  // the data at hand: buf_, or the bytes given
  std::unique_ptr<unsigned char[]> buf_;
};

// Reads the named file as a source on unit 1, handing each symbol and the
// position of its first byte to f(symbol, where). Returns the bytes of data
// read, or -1 (and calls f never) when the file cannot be opened.
template <typename F>
long long read_symbols(std::string_view name, bool unicode, F&& f) {
  constexpr int u = 1;
  if (records::open_read(u, name, records::kind::block) != records::io::ok) return -1;
  records::filereset(u);
  source_reader r(u, unicode);
  for (int s; (s = r.next()) != end_of_data;) f(s, r.where());
  (void)records::close_unit(u);
  return r.bytes();
}

// The same from f, a file opened for reading by records::platform::open_read
// (its host's name os), from its start: the reading owns f and closes it.
template <typename F>
long long read_symbols(std::FILE* file, std::string_view os, bool unicode, F&& f) {
  constexpr int u = 1;
  if (records::open_read(u, file, os, records::kind::block) != records::io::ok) return -1;
  records::filereset(u);
  source_reader r(u, unicode);
  for (int s; (s = r.next()) != end_of_data;) f(s, r.where());
  (void)records::close_unit(u);
  return r.bytes();
}

}  // namespace tables

#endif  // TRAMUTEX_TABLES_SOURCE_H_
