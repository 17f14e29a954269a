// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "records/platform.h"
#include "records/test_util.h"
#include "tables/cells.h"

namespace platform = records::platform;
namespace testutil = records::testutil;
using records::close_unit;
using records::filereset;
using records::io;
using records::kind;

namespace tables {

namespace {

// The symbols of a file as "name@position ...", then "| " and the bytes of
// data read: bytes as their numbers, cells as "c" and their hex number,
// "other" and "bad".
std::string dump(const std::string& bytes, bool unicode) {
  testutil::scratch_dir s;
  std::string name = s.put("in.txt", bytes);
  std::string d;
  long long n = read_symbols(name, unicode, [&](int sym, long long where) {
    char buf[32];
    if (sym < symbol_cell)
      std::snprintf(buf, sizeof buf, "%d", sym);
    else if (sym < symbol_other)
      std::snprintf(buf, sizeof buf, "c%02x", sym - symbol_cell);
    else
      std::snprintf(buf, sizeof buf, "%s", sym == symbol_other ? "other" : "bad");
    d += std::string(buf) + "@" + std::to_string(where) + " ";
  });
  return d + "| " + std::to_string(n);
}

// n braille characters of cell 0x01.
std::string dots1(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "\u2801";
  return s;
}

TEST(SourceReaderTest, UnicodeCases) {
  struct {
    const char* what;
    std::string in;
    std::string symbols;
  } cases[] = {
      {"empty file", "", "| 0"},
      {"first, last and a middle cell", "\u2800\u28ff\u2819", "c00@1 cff@4 c19@7 | 9"},
      {"layout bytes pass", std::string("\t\n\f\r \0\u2801", 9),
       "9@1 10@2 12@3 13@4 32@5 0@6 c01@7 | 9"},
      {"a letter is another character", "a\u2801", "other@1 c01@2 | 4"},
      {"characters of two and four bytes", "\u00e8\U0001F600\u2801", "other@1 other@3 c01@7 | 9"},
      {"the neighbours of the braille block", "\u27ff\u2900", "other@1 other@4 | 6"},
      {"a byte order mark at the start is skipped", "\ufeff\u2801", "c01@4 | 6"},
      {"a byte order mark further on is a character", "\u2801\ufeff", "c01@1 other@4 | 6"},
      {"a lone continuation byte", "\x80\u2801", "bad@1 c01@2 | 4"},
      {"an overlong form: two bad bytes", "\xc0\x81", "bad@1 bad@2 | 2"},
      {"a cut sequence, then a cell", "\xe2\xa0\u2801", "bad@1 c01@3 | 5"},
      {"a cut sequence, then a letter",
       "\xe2\xa0"
       "A",
       "bad@1 other@3 | 3"},
      {"a cut sequence at the end of the file", "\u2801\xe2\xa0", "c01@1 bad@4 | 5"},
      {"a surrogate is not UTF-8", "\xed\xa0\x80", "bad@1 bad@2 bad@3 | 3"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "bad@1 bad@2 bad@3 bad@4 | 4"},
      {"bytes that begin nothing", "\xf5\xff\xc1", "bad@1 bad@2 bad@3 | 3"},
      {"a 26 ends the data", "\u2801\x1a\u2802", "c01@1 | 3"},
      {"a 26 inside a sequence", "\xe2\xa0\x1a\u2802", "bad@1 | 2"},
      {"a short last record drops trailing 0 and 26", "\u2801" + std::string("\0\x1a\0", 3),
       "c01@1 | 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.in, true), c.symbols) << c.what;
}

TEST(SourceReaderTest, CharactersAcrossRecordsAndTheLastRecordRule) {
  // 170 cells fill 510 bytes; the 171st has its bytes in records 1 and 2.
  std::string in = dots1(171) + "\u2802";
  std::string d = dump(in, true);
  EXPECT_NE(d.find("c01@511 c02@514 | 516"), std::string::npos) << d;
  // Bytes 0 that end a short last record are dropped; at the end of whole
  // records (1024 bytes) they are kept.
  std::string a = dots1(171) + std::string(3, '\0');
  EXPECT_NE(dump(a, true).find("c01@511 | 513"), std::string::npos);
  std::string b = dots1(341) + std::string(1, '\0');
  EXPECT_NE(dump(b, true).find("c01@1021 0@1024 | 1024"), std::string::npos);
}

TEST(SourceReaderTest, PrintFileBytesAreTheirOwnSymbols) {
  EXPECT_EQ(dump(std::string("A\0\xff\xe2\xa0\x81", 6), false),
            "65@1 0@2 255@3 226@4 160@5 129@6 | 6");
  EXPECT_EQ(dump("AB\x1a"
                 "C",
                 false),
            "65@1 66@2 | 2");
  EXPECT_EQ(dump("", false), "| 0");
}

TEST(SourceReaderTest, RunsOfCellsAsOneAtATime) {
  // Runs of braille characters of every length up to 100 (the quick ways take
  // 32 or 16 at a time) between other symbols, the file long enough to cross
  // the reader's runs; each run taken whole, or in pieces of up to 64 or 5.
  std::mt19937 gen(3);
  std::string in;
  while (in.size() < 3 * source_reader::run_bytes + 100) {
    for (unsigned k = gen() % 101; k > 0; --k) put_utf8(in, braille_first + gen() % 256);
    const char* other[] = {" ", "\r\n", "a", "\xe2\xa0", "\xe2\xa4\x80", "\xe2", "\u00e8"};
    in += other[gen() % 7];
  }
  testutil::scratch_dir s;
  const std::string name = s.put("in.txt", in);
  auto symbols_of = [&](std::size_t piece) {
    std::vector<std::pair<int, long long>> got;
    EXPECT_EQ(open_read(1, name, kind::block), io::ok);
    filereset(1);
    source_reader r(1, true);
    unsigned char cells[1024];
    for (;;) {
      const std::size_t k = piece == 0 ? 0 : r.next_cells(cells, piece);
      if (k > 0) {
        // Each cell's first byte, counted back from where the last one is.
        for (std::size_t i = 0; i < k; ++i)
          got.emplace_back(symbol_cell + cells[i],
                           r.where() - 3 * static_cast<long long>(k - 1 - i));
        continue;
      }
      const int sym = r.next();
      if (sym == end_of_data) break;
      got.emplace_back(sym, r.where());
    }
    EXPECT_EQ(r.bytes(), static_cast<long long>(in.size()));
    (void)close_unit(1);
    return got;
  };
  const auto one_at_a_time = symbols_of(0);
  EXPECT_EQ(symbols_of(1024), one_at_a_time);
  EXPECT_EQ(symbols_of(64), one_at_a_time);
  EXPECT_EQ(symbols_of(5), one_at_a_time);
}

// A reader that begins between two symbols further on, on a unit whose
// reader resumes there or on the data's bytes from there at hand, hands out
// the symbols of a whole reading from there on, at their positions.
TEST(SourceReaderTest, AReaderFromASymbolOnGoesOnAsTheWholeReading) {
  std::mt19937 gen(9);
  std::string in = "\ufeff";
  while (in.size() < 1500) {
    const char* pieces[] = {"\u2801", "\u28ff", " ", "\r\n", "a", "\xe2\xa0", "\U0001F600", "\xff"};
    in += pieces[gen() % 8];
  }
  testutil::scratch_dir s;
  const std::string name = s.put("in.txt", in);
  std::vector<std::pair<int, long long>> whole;
  const long long data =
      read_symbols(name, true, [&](int sym, long long where) { whole.emplace_back(sym, where); });
  ASSERT_EQ(data, static_cast<long long>(in.size()));
  for (std::size_t k = 0; k < whole.size(); k += 7) {
    const long long at = whole[k].second - 1;  // the bytes before the symbol
    const std::vector<std::pair<int, long long>> rest(whole.begin() + static_cast<long>(k),
                                                      whole.end());
    auto symbols_of = [](source_reader& r) {
      std::vector<std::pair<int, long long>> got;
      for (int sym; (sym = r.next()) != end_of_data;) got.emplace_back(sym, r.where());
      return got;
    };
    ASSERT_EQ(open_read(1, name, kind::block), io::ok);
    filereset(1);
    records::blocks.resume(1, at);
    source_reader unit(1, true, at);
    EXPECT_EQ(symbols_of(unit), rest) << "from " << at;
    EXPECT_EQ(unit.bytes(), data);
    (void)close_unit(1);
    source_reader held(reinterpret_cast<const unsigned char*>(in.data()) + at,
                       in.size() - static_cast<std::size_t>(at), at, true);
    EXPECT_EQ(symbols_of(held), rest) << "from " << at;
    EXPECT_EQ(held.bytes(), data);
  }
}

// From an opened stream: the file it was opened on, though another has
// taken its name since.
TEST(SourceReaderTest, AStreamReadsTheFileItWasOpenedOn) {
  testutil::scratch_dir s;
  const std::string name = s.put("in.txt", "\u2801A\n");
  const std::string other = s.put("altro.txt", "\u2803\u2803");
  platform::failure why;
  std::FILE* f = platform::open_read(platform::os_name(name), why);
  ASSERT_NE(f, nullptr);
  std::filesystem::rename(other, name);
  std::string d;
  const long long n = read_symbols(f, platform::os_name(name), true, [&](int sym, long long where) {
    d += std::to_string(sym) + "@" + std::to_string(where) + " ";
  });
  EXPECT_EQ(n, 5);
  EXPECT_EQ(d, std::to_string(symbol_cell + 1) + "@1 " + std::to_string(symbol_other) + "@4 10@5 ");
}

TEST(SourceReaderTest, EveryDecoderGivesTheCellsOfTheCharacters) {
  // Runs of 0 to 200 braille characters, each ended by something else at
  // every byte of a character, decoded with each way this processor has,
  // against the cells written; the room for cells cut short too.
  std::mt19937 gen(5);
  const std::string breaks[] = {"", "a", "\xe2\xa4\x80", "\xe2\xa0", "\xe2", "\xa0\x80"};
  for (cell_decoder k : {cell_decoder::portable, cell_decoder::ssse3, cell_decoder::avx512vbmi}) {
    if (!cell_decoder_available(k)) continue;
    for (std::size_t run = 0; run <= 200; ++run) {
      std::string in;
      std::vector<unsigned char> want;
      for (std::size_t i = 0; i < run; ++i) {
        want.push_back(static_cast<unsigned char>(gen() % 256));
        put_utf8(in, braille_first + want.back());
      }
      const std::string tail = breaks[run % 6];
      in += tail + dots1(40);  // cells after the break are not taken
      for (std::size_t max : {run + 64, run, run / 2}) {
        std::vector<unsigned char> cells(max + 64, 0xaa);
        const std::size_t n = source_reader::decode_with(
            k, reinterpret_cast<const unsigned char*>(in.data()), in.size(), cells.data(), max);
        const std::size_t expect = tail.empty() ? std::min(run + 40, max) : std::min(run, max);
        ASSERT_EQ(n, expect) << static_cast<int>(k) << " run " << run << " max " << max;
        for (std::size_t i = 0; i < std::min(run, n); ++i)
          ASSERT_EQ(cells[i], want[i]) << static_cast<int>(k) << " run " << run << " at " << i;
        for (std::size_t i = run; i < n; ++i) ASSERT_EQ(cells[i], 0x01);
      }
    }
  }
}

TEST(SourceReaderTest, MissingFileIsNotRead) {
  testutil::scratch_dir s;
  int calls = 0;
  EXPECT_EQ(read_symbols(s.file("manca.txt"), true, [&](int, long long) { ++calls; }), -1);
  EXPECT_EQ(calls, 0);
}

}  // namespace

}  // namespace tables
