// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/conversion.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "records/test_util.h"
#include "tables/cells.h"
#include "tables/source.h"

namespace platform = records::platform;
namespace testutil = records::testutil;
using records::end_marker;

namespace tables {

namespace {

// A table made of (byte, dot code) pairs. Bytes not listed keep the dot code 0, which means none;
// the byte is used as an index unchecked, and a later pair for the same byte replaces the earlier
// one.
table code_table(std::initializer_list<std::pair<int, std::int32_t>> pairs) {
  table t;
  for (auto [i, d] : pairs) t.kod[i] = d;
  return t;
}

table unicode_table() {
  table t;
  t.unicode = true;
  return t;
}

table real_table(const char* name) {
  table t;
  load_result r = load_table(std::string(TRAMUTEX_SOURCE_DIR "/examples/") + name, t.kod);
  // EXPECT and not ASSERT, since an ASSERT can only stand in a function that returns void. After a
  // failed load the caller therefore goes on with whatever kod holds, and its later failures
  // follow from this one.
  EXPECT_EQ(r.status, load_status::ok) << name;
  return t;
}

// The names are part of the expected strings in the cases of BuildConversionTest, so a change here
// has to be made there too.
const char* fate_name(fate f) {
  switch (f) {
    case fate::passes:
      return "passes";
    case fate::converted:
      return "converted";
    case fate::rescued:
      return "rescued";
    case fate::no_cell:
      return "no_cell";
    case fate::no_target:
      return "no_target";
  }
  return "?";
}

// A symbol's entry as "fate bytes", the bytes in hex, or "fate refuses".
std::string entry(const conversion& c, int s) {
  std::string e = fate_name(c.what[s]);
  // A symbol that refuses has the length 0, so without this its entry would look like that of a
  // symbol writing nothing.
  if (c.refuses[s]) return e + " refuses";
  for (int k = 1; k <= c.out[s][0]; ++k) {
    // Room for a blank, two hex digits and the closing zero.
    char buf[4];
    std::snprintf(buf, sizeof buf, " %02x", c.out[s][k]);
    e += buf;
  }
  return e;
}

// The symbol a Unicode source hands out for cell c. In a print file the symbols are the bytes
// themselves, so this only fits cases whose source is Unicode.
int cell(int c) { return symbol_cell + c; }

TEST(BuildConversionTest, Cases) {
  // Dot codes: 1, 1 and 7, one with a digit 9, 1 3 4 5 7, dot 7 alone.
  table a = code_table({{65, 1}, {66, 17}, {67, 19}, {69, 13457}, {70, 7}});
  // 541 and 145 are different dot codes of one cell, 0x19: from Unicode the highest of their
  // bytes, 200 (c8), is written. The 19 on byte 120 is no cell, but two code tables compare dot
  // codes as numbers, so byte 67 of the other table still finds it; a Unicode target cannot write
  // it.
  table b = code_table({{97, 1}, {98, 12}, {99, 1345}, {120, 19}, {200, 541}, {150, 145}});
  table u = unicode_table();
  struct {
    const char* what;
    const table& from;
    const table& to;
    fallback rule;
    int symbol;
    const char* entry;
  } cases[] = {
      {"layout passes", a, b, fallback::zero, 10, "passes 0a"},
      {"the blank passes", a, b, fallback::spazio, 32, "passes 20"},
      {"byte 0 passes", a, b, fallback::errore, 0, "passes 00"},
      {"equal dot codes", a, b, fallback::zero, 65, "converted 61"},
      {"equal dot codes that are no cell", a, b, fallback::zero, 67, "converted 78"},
      {"a dot code the target lacks", a, b, fallback::zero, 66, "no_target 00"},
      {"a byte without dot code", a, b, fallback::zero, 68, "no_cell 00"},
      {"togli-78: dots 1 7 become 1", a, b, fallback::togli_78, 66, "rescued 61"},
      {"togli-78: 13457 becomes 1345", a, b, fallback::togli_78, 69, "rescued 63"},
      {"togli-78: dot 7 alone leaves nothing", a, b, fallback::togli_78, 70, "no_target 00"},
      {"togli-78: no cell stays 0", a, b, fallback::togli_78, 68, "no_cell 00"},
      {"spazio: a missing cell", a, b, fallback::spazio, 66, "no_target 20"},
      {"spazio: no cell", a, b, fallback::spazio, 68, "no_cell 20"},
      {"errore: a missing cell", a, b, fallback::errore, 66, "no_target refuses"},
      {"errore: no cell", a, b, fallback::errore, 68, "no_cell refuses"},
      {"errore: a converted byte", a, b, fallback::errore, 65, "converted 61"},
      {"to unicode: dot 1", a, u, fallback::zero, 65, "converted e2 a0 81"},
      {"to unicode: dots 1 7", a, u, fallback::zero, 66, "converted e2 a1 81"},
      {"to unicode: dots 1 3 4 5 7", a, u, fallback::zero, 69, "converted e2 a1 9d"},
      {"to unicode: a digit 9 is no cell", a, u, fallback::spazio, 67, "no_target 20"},
      {"to unicode: a byte without dot code", a, u, fallback::zero, 68, "no_cell 00"},
      {"to unicode: the blank", a, u, fallback::zero, 32, "passes 20"},
      {"from unicode: dot 1", u, b, fallback::zero, cell(0x01), "converted 61"},
      {"from unicode: dots 1 2", u, b, fallback::zero, cell(0x03), "converted 62"},
      {"from unicode: the empty cell is the blank", u, b, fallback::zero, cell(0), "converted 20"},
      {"from unicode: highest of one cell (145, 541)", u, b, fallback::zero, cell(0x19),
       "converted c8"},
      {"from unicode: a missing cell", u, b, fallback::zero, cell(0x41), "no_target 00"},
      {"from unicode: togli-78", u, b, fallback::togli_78, cell(0x41), "rescued 61"},
      {"from unicode: togli-78 of dot 7 alone", u, b, fallback::togli_78, cell(0x40),
       "no_target 00"},
      {"from unicode: togli-78 of a 6-dot cell", u, b, fallback::togli_78, cell(0x3f),
       "no_target 00"},
      {"from unicode: another character", u, b, fallback::zero, symbol_other, "no_cell 00"},
      {"from unicode: not UTF-8", u, b, fallback::spazio, symbol_invalid, "no_cell 20"},
      {"from unicode: errore", u, b, fallback::errore, symbol_other, "no_cell refuses"},
      {"from unicode: layout", u, b, fallback::zero, 13, "passes 0d"},
      {"unicode to unicode: a cell", u, u, fallback::zero, cell(0xff), "converted e2 a3 bf"},
      {"unicode to unicode: the empty cell", u, u, fallback::zero, cell(0), "converted e2 a0 80"},
      {"unicode to unicode: another character", u, u, fallback::togli_78, symbol_other,
       "no_cell 00"},
  };
  for (const auto& c : cases) {
    conversion m;
    build_conversion(c.from, c.to, c.rule, m);
    // The whole entry is compared, so a wrong fate fails even where the bytes are right: 00 alone
    // would not tell no_cell from no_target.
    EXPECT_EQ(entry(m, c.symbol), c.entry) << c.what;
  }
}

TEST(BuildConversionTest, BetweenCodeTablesItIsBuildKod) {
  const char* names[] = {"brf.cod", "francese.cod", "italiano.cod", "tedesco.cod"};
  for (const char* x : names) {
    for (const char* y : names) {
      table from = real_table(x), to = real_table(y);
      codes kod;
      // build_kod gives the expected map directly; its callback has nothing to do here.
      build_kod(from.kod, to.kod, kod, [](std::int32_t) {});
      conversion c;
      build_conversion(from, to, fallback::zero, c);
      for (int i = 0; i <= 255; ++i) {
        // Under zero each byte of a print file becomes exactly one byte between two code tables,
        // and only then can it be compared with the single entry of kod.
        ASSERT_EQ(c.out[i][0], 1) << x << " " << y << " " << i;
        EXPECT_EQ(c.out[i][1], kod[i]) << x << " " << y << " " << i;
        // A 0 in kod marks a byte above 32 without a match. The condition on i is needed because
        // byte 0 is written as 0 too, yet it passes and does not fall back.
        EXPECT_EQ(fell(c.what[i]), i > 32 && kod[i] == 0) << x << " " << y << " " << i;
      }
    }
  }
}

TEST(BuildConversionTest, NoSymbolWritesAByte26) {
  // The table with a single dot code makes nearly every symbol fall back when it is the target, so
  // the four rules are tried on many symbols and not just on a few gaps.
  table tables[] = {real_table("italiano.cod"), unicode_table(), code_table({{90, 1}})};
  fallback rules[] = {fallback::zero, fallback::togli_78, fallback::spazio, fallback::errore};
  for (const table& from : tables)
    for (const table& to : tables)
      for (fallback rule : rules) {
        conversion c;
        build_conversion(from, to, rule, c);
        for (int s = 0; s < symbols; ++s) {
          // build_conversion gives byte 26 itself as its output, along with the other bytes from 0
          // to 32, so the check would fail on it.
          if (s == end_marker) continue;  // never handed out: it ends the data
          for (int k = 1; k <= c.out[s][0]; ++k) ASSERT_NE(c.out[s][k], 26) << s;
        }
      }
}

// Converts bytes between two tables in a scratch folder: the output (or
// "<missing>"), and the pass's result and counts.
struct run {
  std::string output;
  pass_result r;
  symbol_counts n;
};

run convert(const std::string& in, const table& from, const table& to, fallback rule) {
  conversion c;
  build_conversion(from, to, rule, c);
  testutil::scratch_dir s;
  run x;
  x.r = convert_file(s.put("in.bra", in), s.file("in-cnv.txt"), c, x.n);
  x.output = testutil::slurp(s.file("in-cnv.txt"));
  // The folder must hold the source and, after a success, the output. A temporary file left
  // behind, or an output made by a refused pass, thus fails each test that converts through this
  // function.
  EXPECT_EQ(testutil::entries(s.path()),
            x.r.status == pass_status::ok ? "in-cnv.txt in.bra" : "in.bra");
  return x;
}

std::string example(const char* name) {
  return testutil::slurp(std::string(TRAMUTEX_SOURCE_DIR "/examples/") + name);
}

TEST(ConvertCellsTest, SamplePrintFileToUnicodeAndBack) {
  table brf = real_table("brf.cod"), u = unicode_table();
  std::string expected = testutil::slurp(TRAMUTEX_SOURCE_DIR "/tests/data/dante-brf-unicode.txt");
  run there = convert(example("dante.brf"), brf, u, fallback::errore);
  ASSERT_EQ(there.r.status, pass_status::ok);
  EXPECT_EQ(there.output, expected);
  EXPECT_EQ(there.r.bytes, static_cast<long long>(expected.size()));

  // Back: dante.brf holds only the upper-case letters and digits of brf.cod,
  // which the conversion into brf.cod writes as the lower-case bytes of the
  // same cells, as between code tables.
  run back = convert(there.output, u, brf, fallback::errore);
  ASSERT_EQ(back.r.status, pass_status::ok);
  run same = convert(example("dante.brf"), brf, brf, fallback::errore);
  EXPECT_EQ(back.output, same.output);

  // Under errore a Unicode source may hold only braille characters and the bytes 0 to 32, and a
  // Unicode target writes each of them as it was. Getting the same text back shows that the first
  // conversion wrote nothing else.
  run check = convert(there.output, u, u, fallback::errore);
  ASSERT_EQ(check.r.status, pass_status::ok);
  EXPECT_EQ(check.output, there.output);
}

TEST(ConvertCellsTest, CountsAndOutputOfAUnicodeSource) {
  table u = unicode_table(), brf = real_table("brf.cod");
  // Two cells, a letter, an ill-formed stretch, a blank cell, a line end.
  std::string in = "\u2801\u2803a\xe2\xa0\u2800\r\n";
  struct {
    const table& to;
    fallback rule;
    // Outputs with zero bytes are built with their length, since a plain literal would end at the
    // first zero. For the Unicode target it is two characters of 3 bytes, two zeros, a third
    // character and the line end: 6 + 2 + 3 + 2 = 13.
    std::string output;
  } cases[] = {
      {brf, fallback::zero, std::string("ab\0\0 \r\n", 7)},
      {brf, fallback::spazio, "ab   \r\n"},
      {u, fallback::zero, std::string("\u2801\u2803\0\0\u2800\r\n", 13)},
  };
  for (const auto& c : cases) {
    run x = convert(in, u, c.to, c.rule);
    ASSERT_EQ(x.r.status, pass_status::ok);
    EXPECT_EQ(x.output, c.output);
    EXPECT_EQ(x.r.bytes, static_cast<long long>(c.output.size()));
    EXPECT_EQ(x.n.seen[symbol_cell + 1], 1);
    EXPECT_EQ(x.n.seen[symbol_cell + 3], 1);
    // The empty cell is counted as a cell even where the target writes it as byte 32; the symbol
    // 32 counts only real blanks of the source.
    EXPECT_EQ(x.n.seen[symbol_cell + 0], 1);
    EXPECT_EQ(x.n.seen[symbol_other], 1);
    // The bytes e2 a0 are cut short by the lead byte of the next character. Together they make one
    // symbol, which falls back once and so writes one byte, not two.
    EXPECT_EQ(x.n.seen[symbol_invalid], 1);
    EXPECT_EQ(x.n.seen[13] + x.n.seen[10], 2);
    conversion m;
    build_conversion(u, c.to, c.rule, m);
    // The letter and the ill-formed stretch are without a cell, the three braille characters are
    // converted, and the line end passes: 2 + 3 + 2 are the seven symbols of the source.
    EXPECT_EQ(count_of(m, x.n, fate::no_cell), 2);
    EXPECT_EQ(count_of(m, x.n, fate::converted), 3);
    EXPECT_EQ(count_of(m, x.n, fate::passes), 2);
  }
}

// A Unicode source of about n bytes: mostly braille characters, with blanks,
// line ends, letters, characters of two and four bytes, ill-formed stretches
// and a byte order mark, at random places (so also across the reader's runs
// and the writer's MiB).
std::string mixed_unicode(std::size_t n, unsigned seed) {
  // The sequence of mt19937 is fixed by the standard, so a seed gives the same text on each run
  // and a failure can be repeated.
  std::mt19937 gen(seed);
  std::string s;
  // Whole pieces are added until n is reached, so the result can run a few bytes past it: the
  // longest piece has 7 bytes.
  while (s.size() < n) {
    const unsigned r = gen() % 1000;
    if (r < 900) {
      put_utf8(s, braille_first + gen() % 256);
    } else if (r < 960) {
      s += static_cast<char>(r < 930 ? ' ' : r < 950 ? '\n' : '\r');
    } else if (r < 975) {
      s += "a\u00e8\U0001F600";
    } else if (r < 990) {
      // No piece begins with a continuation byte, so whatever is drawn next cannot complete this
      // character by chance.
      s += "\xe2\xa0";  // cut short
    } else if (r < 995) {
      // ED A0 80 would be the surrogate U+D800, which UTF-8 does not allow, and F5 begins no
      // sequence at all.
      s += "\xed\xa0\x80\xf5";
    } else {
      s += "\ufeff";
    }
  }
  return s;
}

// The bytes a conversion writes for a source, symbol by symbol, with the
// counts and the position of the first symbol that refuses the file (0 for
// none): what the pass must give.
struct model {
  std::string output;
  symbol_counts n;
  long long where = 0;
};

model by_symbols(const std::string& name, const conversion& c) {
  model m;
  (void)read_symbols(name, c.from_unicode, [&](int s, long long where) {
    // read_symbols goes on to the end of the data, so what comes after the refusing symbol is
    // dropped here. A position of 0 can mean none because positions count from 1.
    if (m.where != 0) return;
    // Counted before the test for refusal, because the pass also counts the symbol that stops it;
    // the other order would leave the two counts one apart.
    ++m.n.seen[s];
    if (c.refuses[s]) {
      m.where = where;
      return;
    }
    m.output.append(reinterpret_cast<const char*>(c.out[s] + 1), c.out[s][0]);
  });
  return m;
}

TEST(ConvertCellsTest, LargeFilesAsSymbolBySymbol) {
  table u = unicode_table(), brf = real_table("brf.cod");
  std::mt19937 gen(7);
  std::string print;
  for (std::size_t i = 0; i < (3u << 20) + 777; ++i) {
    const unsigned r = gen() % 256;
    // A byte 26 would end the data at that point and leave the rest of the file untested.
    print += static_cast<char>(r == 26 ? 'A' : r);
  }
  const std::string uni = mixed_unicode((3u << 20) + 1001, 11);
  // With errore, a byte without a cell or a character that is not braille
  // far into the file ends it.
  std::string late = uni.substr(0, (2u << 20) + 5) + "\u2801x" + uni.substr(2u << 20);
  struct {
    const char* what;
    const std::string& in;
    const table &from, &to;
    fallback rule;
  } cases[] = {
      {"print file to unicode", print, brf, u, fallback::zero},
      {"print file to unicode, refused", print, brf, u, fallback::errore},
      {"unicode to a code table", uni, u, brf, fallback::zero},
      {"unicode to a code table, the blank", uni, u, brf, fallback::spazio},
      {"unicode to unicode", uni, u, u, fallback::zero},
      {"unicode refused far in", late, u, brf, fallback::errore},
  };
  for (const auto& k : cases) {
    testutil::scratch_dir s;
    const std::string in = s.put("in.txt", k.in);
    conversion c;
    build_conversion(k.from, k.to, k.rule, c);
    const model m = by_symbols(in, c);
    symbol_counts n;
    // With the default split rule, parts of 2^18 bytes, a Unicode source of just over 3 MiB is cut
    // into 13 parts, unless the machine gives no thread to spare; then the pass reads it alone.
    // The print files go through pass_bytes, where a side thread does the counting.
    const pass_result r = convert_file(in, s.file("out.txt"), c, n);
    // The counts are compared for refused files too: they must hold the symbols up to and
    // including the refusing one, and none from parts converted ahead of it.
    for (int sym = 0; sym < symbols; ++sym)
      ASSERT_EQ(n.seen[sym], m.n.seen[sym]) << k.what << ": symbol " << sym;
    if (m.where != 0) {
      EXPECT_EQ(r.status, pass_status::refused) << k.what;
      EXPECT_EQ(r.where, m.where) << k.what;
      EXPECT_FALSE(std::filesystem::exists(s.file("out.txt"))) << k.what;
      continue;
    }
    ASSERT_EQ(r.status, pass_status::ok) << k.what;
    EXPECT_EQ(r.bytes, static_cast<long long>(m.output.size())) << k.what;
    const std::string out = testutil::slurp(s.file("out.txt"));
    // The sizes must agree before the comparison below, since std::mismatch is given no end for
    // the second string and would read past it if the output were longer.
    ASSERT_EQ(out.size(), m.output.size()) << k.what;
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print strings of several MiB on a
    // failure.
    EXPECT_TRUE(out == m.output) << k.what << ": first difference at "
                                 << std::mismatch(out.begin(), out.end(), m.output.begin()).first -
                                        out.begin();
  }
}

// A Unicode source read and converted in parts of sizes from one byte on
// (so that characters of each length straddle two parts at each of their
// bytes), on one thread or three beside the pass, and by the pass alone: the
// same bytes, counts, first refusing symbol and data as symbol by symbol.
TEST(ConvertCellsTest, InPartsAsSymbolBySymbol) {
  table u = unicode_table(), brf = real_table("brf.cod");
  std::string cells;
  // 37 is odd, so the multiples of 37 run through all 256 cells before one comes back; 700
  // characters hold each cell at least twice.
  for (int k = 0; k < 700; ++k) put_utf8(cells, braille_first + (k * 37) % 256);
  const std::string mixed = mixed_unicode(2500, 21);
  struct {
    const char* what;
    std::string in;
  } sources[] = {
      {"characters of one to four bytes, ill-formed stretches", mixed},
      {"a byte order mark at the start", "\ufeff" + mixed.substr(0, 1000)},
      // Under errore: the first refusing symbol in a later part, after parts
      // that are whole; then another one in a part after it.
      {"a letter far in", cells + "x" + cells},
      {"a letter, and a bad byte in a later part",
       cells.substr(0, 300) + "x" + cells + "\xff" + cells},
      {"a byte 26 in a later part, data after it", cells + "\x1a" + cells},
      // The zeros and 26 that end a short last record are no data, though
      // they fill parts of their own.
      {"a short last record ending in zeros",
       cells.substr(0, 1324) + std::string(150, '\0') + "\x1a" + std::string(49, '\0')},
      {"a short last record of zeros", cells.substr(0, 1536) + std::string(100, '\0')},
      {"a character cut short at the end", cells.substr(0, 1000) + "\xf0\x9f\x98"},
  };
  struct {
    const table& to;
    fallback rule;
  } rules[] = {{brf, fallback::zero}, {brf, fallback::errore}, {u, fallback::spazio}};
  for (const auto& src : sources) {
    testutil::scratch_dir s;
    const std::string in = s.put("in.txt", src.in);
    for (const auto& rule : rules) {
      conversion c;
      build_conversion(u, rule.to, rule.rule, c);
      const model m = by_symbols(in, c);
      // A second reading, with a callback that does nothing, just for the length of the data,
      // which the pass must report however it is split.
      const long long data = read_symbols(in, true, [](int, long long) {});
      // An ASSERT in this lambda leaves only the lambda, so after a failure with one split the
      // other splits are still tried.
      auto check = [&](const split_rule& how) {
        const std::string what = std::string(src.what) + ", fallback " +
                                 std::to_string(static_cast<int>(rule.rule)) + ", parts of " +
                                 std::to_string(how.part_bytes) + ", threads " +
                                 std::to_string(how.threads);
        symbol_counts n;
        const pass_result r = convert_file(in, s.file("out.txt"), c, n, how);
        for (int sym = 0; sym < symbols; ++sym)
          ASSERT_EQ(n.seen[sym], m.n.seen[sym]) << what << ": symbol " << sym;
        // A refused pass ends here: run_pass sets data to -1 and bytes to 0, so the checks further
        // down do not apply to it.
        if (m.where != 0) {
          ASSERT_EQ(r.status, pass_status::refused) << what;
          EXPECT_EQ(r.where, m.where) << what;
          return;
        }
        ASSERT_EQ(r.status, pass_status::ok) << what;
        EXPECT_EQ(r.data, data) << what;
        EXPECT_EQ(r.bytes, static_cast<long long>(m.output.size())) << what;
        EXPECT_TRUE(testutil::slurp(s.file("out.txt")) == m.output) << what;
      };
      // Without threads no parts are made, and the whole source goes through the block reader.
      check({1000, 0});
      // Sizes 2 and 5 get one thread, the others three. With parts of one byte, a braille
      // character at bytes 0 to 2 followed by another is left out by parts 0, 1 and 2, whose ends
      // all move back to 0; part 3 starts at 0, ends at 3 and converts it.
      for (std::size_t part : {1, 2, 3, 4, 5, 7, 64, 1000}) check({part, part % 3 == 2 ? 1 : 3});
    }
  }
}

TEST(ConvertCellsTest, DropTheDots78KeepsTheCapitalsOfTheDanteSample) {
  table it = real_table("italiano.cod"), brf = real_table("brf.cod");
  std::string in = example("dante-it.bra");
  run zero = convert(in, it, brf, fallback::zero);
  run keep = convert(in, it, brf, fallback::togli_78);
  ASSERT_EQ(zero.r.status, pass_status::ok);
  ASSERT_EQ(keep.r.status, pass_status::ok);
  // Between code tables each byte becomes one byte under these two rules, so the positions in
  // source and output match and the loops below can compare them index by index.
  ASSERT_EQ(zero.output.size(), in.size());
  ASSERT_EQ(keep.output.size(), in.size());
  // N at 1, A at 109, T at 222: capitals (dot 7 added) that brf.cod lacks.
  for (std::size_t p : {1, 109, 222}) {
    EXPECT_EQ(zero.output[p - 1], '\0') << p;
    // The rescued letter comes out in lower case, as the byte brf.cod has for the cell without dot
    // 7: N becomes n.
    EXPECT_EQ(keep.output[p - 1], static_cast<char>(in[p - 1] - 'A' + 'a')) << p;
  }
  // togli_78 may change only what zero writes as 0; every byte that already had a match has to
  // stay the same.
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (zero.output[i] != '\0') {
      EXPECT_EQ(keep.output[i], zero.output[i]) << i;
    }
  }
  conversion m;
  build_conversion(it, brf, fallback::togli_78, m);
  EXPECT_GE(count_of(m, keep.n, fate::rescued), 3);
  // Rescued and no_target together are the bytes whose dot code brf.cod lacks. The sum does not
  // depend on how many of them the rescue finds, so it stays 9 in this sample.
  EXPECT_EQ(count_of(m, keep.n, fate::rescued) + count_of(m, keep.n, fate::no_target), 9);
}

TEST(ConvertCellsTest, ErroreRefusesTheFileAndKeepsAFormerOutput) {
  table it = real_table("italiano.cod"), brf = real_table("brf.cod"), u = unicode_table();
  conversion c;
  build_conversion(it, brf, fallback::errore, c);
  testutil::scratch_dir s;
  std::string src = s.put("d.bra", example("dante-it.bra"));
  std::string out = s.put("d-cnv.txt", "former");
  symbol_counts n;
  pass_result r = convert_file(src, out, c, n);
  EXPECT_EQ(r.status, pass_status::refused);
  EXPECT_EQ(r.where, 1);  // the capital N
  // The refused pass discards what it had written, and the file of that name from before is left
  // as it was.
  EXPECT_EQ(testutil::slurp(out), "former");
  EXPECT_EQ(testutil::entries(s.path()), "d-cnv.txt d.bra");

  // In a Unicode source, the position of the first byte of what refuses.
  run x = convert("\u2801\u2802\xc3\xa8", u, brf, fallback::errore);
  EXPECT_EQ(x.r.status, pass_status::refused);
  // Two braille characters take bytes 1 to 6, so the letter after them begins at 7; the position
  // counts bytes and not symbols.
  EXPECT_EQ(x.r.where, 7);
  EXPECT_EQ(x.output, "<missing>");

  // A file with nothing to fall back on is converted.
  run y = convert(example("dante.brf"), brf, it, fallback::errore);
  EXPECT_EQ(y.r.status, pass_status::ok);
  EXPECT_EQ(y.output, testutil::slurp(TRAMUTEX_SOURCE_DIR "/tests/data/dante-brf-a-italiano.txt"));
}

TEST(ConvertCellsTest, BetweenCodeTablesTheSameBytesAsTheBytePass) {
  table it = real_table("italiano.cod"), brf = real_table("brf.cod");
  codes kod;
  build_kod(it.kod, brf.kod, kod, [](std::int32_t) {});
  std::mt19937 gen(2026);
  const std::size_t sizes[] = {1, 3, 511, 4096, 4097, 10001};
  for (std::size_t size : sizes) {
    std::string in(size, '\0');
    // A byte 26 would end the data early, and zeros at the end of a short last record are not
    // taken as data; either would make the converted length differ from size.
    for (char& ch : in) ch = static_cast<char>(27 + gen() % 229);  // no 0 and no 26
    testutil::scratch_dir s;
    std::string src = s.put("in.bra", in);
    // The output of the plain byte pass is what the conversion is measured against.
    ASSERT_EQ(convert_bytes(src, s.file("bytes.txt"), kod).status, pass_status::ok);
    fallback rules[] = {fallback::zero, fallback::spazio, fallback::errore};
    for (fallback rule : rules) {
      conversion c;
      build_conversion(it, brf, rule, c);
      symbol_counts n;
      // Under zero and spazio each byte becomes one byte and run_pass moves the file with
      // passfile. Under errore some bytes of italiano.cod refuse, byte_for_byte says no, and
      // pass_bytes does the work even when the file holds none of them.
      pass_result r = convert_file(src, s.file("cells.txt"), c, n);
      std::size_t first_fell = in.size();
      // Going backwards, the last assignment is the lowest index that falls back; if there is
      // none, first_fell stays at the size of the input.
      for (std::size_t i = in.size(); i-- > 0;)
        if (fell(c.what[static_cast<unsigned char>(in[i])])) first_fell = i;
      if (rule == fallback::errore && first_fell < in.size()) {
        EXPECT_EQ(r.status, pass_status::refused) << size;
        EXPECT_EQ(r.where, static_cast<long long>(first_fell) + 1) << size;
        continue;
      }
      ASSERT_EQ(r.status, pass_status::ok) << size;
      std::string want = testutil::slurp(s.file("bytes.txt"));
      // The byte pass writes 0 where there is no match, so the expected text needs a blank in
      // those places.
      if (rule == fallback::spazio)
        for (std::size_t i = 0; i < in.size(); ++i)
          if (fell(c.what[static_cast<unsigned char>(in[i])])) want[i] = ' ';
      EXPECT_EQ(testutil::slurp(s.file("cells.txt")), want) << size;
      EXPECT_EQ(r.bytes, static_cast<long long>(size));
      long long seen[256] = {};
      // Read as unsigned char, since a plain char may be negative from 128 up and would index
      // outside the array.
      for (unsigned char ch : in) ++seen[ch];
      for (int b = 0; b < 256; ++b) EXPECT_EQ(n.seen[b], seen[b]) << size << " byte " << b;
    }
  }
}

TEST(ConvertCellsTest, MissingSourceCreatesNothing) {
  conversion c;
  build_conversion(unicode_table(), unicode_table(), fallback::zero, c);
  testutil::scratch_dir s;
  symbol_counts n;
  pass_result r = convert_file(s.file("manca.txt"), s.file("manca-cnv.txt"), c, n);
  EXPECT_EQ(r.status, pass_status::no_source);
  // The pass returns as soon as the source cannot be opened, and not even an empty output may
  // remain.
  EXPECT_TRUE(std::filesystem::is_empty(s.path()));
}

TEST(ConvertCellsTest, FullFileSystemKeepsTheFormerOutput) {
  conversion c;
  build_conversion(real_table("brf.cod"), unicode_table(), fallback::zero, c);
  testutil::scratch_dir s;
  // Each A becomes a braille character of three bytes, so this 1 MiB source needs 3 MiB of output,
  // far more than the 64 KiB of the file system mounted below.
  std::string src = s.put("big.bra", std::string(1 << 20, 'A'));
  std::string small = s.file("small");
  std::filesystem::create_directory(small);
  // Mounting needs privileges that a test run often lacks; the test is then skipped and not
  // failed.
  if (mount("tramutex-test", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here";
  std::string out = small + "/big-cnv.txt";
  { std::ofstream(out, std::ios::binary) << "former"; }
  symbol_counts n;
  pass_result r = convert_file(src, out, c, n);
  EXPECT_EQ(r.status, pass_status::no_output);
  EXPECT_NE(r.reason.kind, platform::why::none);
  // The pass stops soon after the first write that fails.
  EXPECT_LT(n.seen[int{'A'}], 1 << 18);
  EXPECT_EQ(testutil::slurp(out), "former");
  // Only the former output is left on the small file system, so the failed pass has removed its
  // unfinished file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small), {}), 1);
  // The checks after the mount are all EXPECTs, which do not leave the test, so a failed one still
  // reaches this line and the file system does not stay mounted.
  umount(small.c_str());
}

}  // namespace

}  // namespace tables
