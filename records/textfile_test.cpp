// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/textfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace records {

namespace {

using testutil::console;
using testutil::lay;
using testutil::scratch_dir;
using testutil::slurp;

// The word makes a failed comparison readable and can be joined with values read, as in "ok 12". A
// result that is neither ok nor end gives "error".
std::string name(io r) { return r == io::ok ? "ok" : r == io::end ? "end" : "error"; }

// Builds runs of an exact length, so that a case can sit right on a column limit instead of
// relying on blanks counted by hand.
std::string rep(char c, std::size_t n) { return std::string(n, c); }

// ---- Free-form lines --------------------------------------------------------

struct item {
  // Selects which of the two values below put() passes on. The other one stays zero or empty and
  // is not looked at.
  bool is_int;
  std::int64_t i;
  std::string t;
};
item T(std::string s) { return {false, 0, std::move(s)}; }
// Takes 64 bits so that the case tables can hold the extremes of std::int64_t as well as those of
// 32 bits.
item I(std::int64_t v) { return {true, v, {}}; }

// Adds the items but does not call end(), so the caller decides when the line is written.
void put(line_out& l, const std::vector<item>& items) {
  for (const item& x : items) {
    if (x.is_int)
      l.integer(x.i);
    else
      l.text(x.t);
  }
}

// The limit is tested from both sides. After the leading blank and 40 letters the line holds 41
// columns: 38 more make 79 and fit, 39 more make 80 and go to a new line. For an integer only the
// digits count, not its blank or sign. After 78 columns, 5 counts as one and fits, and so does -5
// although it ends in column 81, while 12 counts as two, reaches 80 and moves down.
TEST(FreeLineTest, WidthRuleAndItemLayout) {
  struct {
    const char* what;
    // An item longer than a line is not split. It moves to a fresh line if something stands before
    // it, is written whole there, and pushes the next item down.
    std::vector<item> items;
    std::string want;  // line ends as "|"
  } cases[] = {
      {"one blank text", {T(" ")}, "  |"},
      {"bytes as stored", {T("a\nb\r\xe8")}, " a\nb\r\xe8|"},
      {"text first gets a blank", {T("abc")}, " abc|"},
      {"trailing blanks kept, no separator", {T("ab  "), T("c")}, " ab  c|"},
      {"40 + 39 starts a new line",
       {T(rep('a', 40)), T(rep('b', 39))},
       " " + rep('a', 40) + "| " + rep('b', 39) + "|"},
      {"40 + 38 fits in 79 columns",
       {T(rep('a', 40)), T(rep('b', 38))},
       " " + rep('a', 40) + rep('b', 38) + "|"},
      {"integer that would reach column 81",
       {T(rep('x', 77)), I(12)},
       " " + rep('x', 77) + "| 12|"},
      {"integer ending in column 80", {T(rep('x', 76)), I(12)}, " " + rep('x', 76) + " 12|"},
      {"one digit ending in column 80", {T(rep('x', 77)), I(5)}, " " + rep('x', 77) + " 5|"},
      {"one digit that would reach column 81",
       {T(rep('x', 78)), I(5)},
       " " + rep('x', 78) + "| 5|"},
      {"sign not counted", {T(rep('x', 77)), I(-5)}, " " + rep('x', 77) + " -5|"},
      {"sign not counted, new line", {T(rep('x', 78)), I(-5)}, " " + rep('x', 78) + "| -5|"},
      {"100 characters written whole", {T(rep('y', 100))}, " " + rep('y', 100) + "|"},
      {"100 characters after something",
       {T("ab"), T(rep('y', 100))},
       " ab| " + rep('y', 100) + "|"},
      {"item after an over-long line", {T(rep('y', 100)), T("z")}, " " + rep('y', 100) + "| z|"},
      {"integer, one blank, text", {I(3), T(" "), T("abc")}, " 3 abc|"},
      {"text then integer", {T("Riga"), I(7)}, " Riga 7|"},
      {"text with its own blank first", {T(" Riga")}, "  Riga|"},
      {"integers", {I(0), I(-5), I(1234)}, " 0 -5 1234|"},
      {"extremes",
       {I(std::numeric_limits<std::int32_t>::min()), I(2147483647)},
       " -2147483648 2147483647|"},
      {"64-bit extremes",
       {I(std::numeric_limits<std::int64_t>::min()), I(std::numeric_limits<std::int64_t>::max())},
       " -9223372036854775808 9223372036854775807|"},
      {"a 19-digit integer that would reach column 81",
       {T(rep('x', 60)), I(9223372036854775807)},
       " " + rep('x', 60) + "| 9223372036854775807|"},
      {"three lines",
       {T(rep('a', 50)), T(rep('b', 50)), T(rep('c', 50))},
       " " + rep('a', 50) + "| " + rep('b', 50) + "| " + rep('c', 50) + "|"},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    // A unit that is still connected refuses to open, so each case has to close unit 9 before the
    // next one begins.
    ASSERT_EQ(open_write(9, "out.txt", kind::text), io::ok);
    line_out l(9);
    put(l, c.items);
    l.end();
    // The lines go to a temporary file that takes the name out.txt only when the unit is closed.
    // The contents can therefore be compared only after this step, which also reports any failed
    // write.
    ASSERT_EQ(close_unit(9), io::ok);
    std::string want = c.want;
    std::string crlf;
    // Each bar becomes the CR LF that line_end() gives for a file, so no item may contain a bar
    // itself. The bare LF and CR of the "bytes as stored" case are copied as they are, which shows
    // that line ends inside an item are not translated.
    for (char ch : want) crlf += ch == '|' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(slurp("out.txt"), crlf) << c.what;
  }
}

// The same two statements run on both kinds of unit, so the only difference left is the line end,
// which line_end() chooses by whether the unit is a console.
TEST(FreeLineTest, ConsoleLinesEndWithLineFeedAndFileLinesWithCrLf) {
  scratch_dir dir;
  {
    console out(unit_stdout);
    // Only the first item is given a blank. The second brings its own, without which the words
    // would run together as "Rigadue".
    write_line(unit_stdout, {"Riga", " due"});
    // The temporary lives until the end of the full statement, so the reference that integer()
    // returns is still valid when end() uses it.
    line_out(unit_stdout).integer(42).end();
    EXPECT_EQ(out.written(), " Riga due\n 42\n");
  }
  ASSERT_EQ(open_write(9, "f.txt", kind::text), io::ok);
  write_line(9, {"Riga", " due"});
  line_out(9).integer(42).end();
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("f.txt"), " Riga due\r\n 42\r\n");
}

TEST(FreeLineTest, EachStatementStartsAFreshLine) {
  console out(unit_stdout);
  // One object serves both statements on purpose. After the first the line holds 71 columns, and
  // if that count were kept, 20 more would pass 80 and put an extra line end before the b's.
  line_out l(unit_stdout);
  l.text(rep('a', 70)).end();
  l.text(rep('b', 20)).end();  // the column count starts again after end()
  EXPECT_EQ(out.written(), " " + rep('a', 70) + "\n " + rep('b', 20) + "\n");
}

// ---- Prompts ----------------------------------------------------------------

TEST(PromptTest, ShownAtOnceWithoutLineEnd) {
  console out(unit_stdout);
  // The blank at the front belongs to the text given here. A prompt gets none added, unlike a line
  // made by write_line().
  write_prompt(unit_stdout, " Nome del file da convertire: ");
  // Nothing flushes the stream here: the prompt must already be out.
  EXPECT_EQ(out.flushed(), " Nome del file da convertire: ");
}

TEST(PromptTest, SkipAndBreakBeginWithALineEnd) {
  console out(unit_stdout);
  write_line(unit_stdout, {"fatto"});
  // write_line() has already ended its own line, so the line end that begins this prompt makes a
  // second one in a row, seen as an empty line.
  write_prompt(unit_stdout, "Nome: ", true);
  EXPECT_EQ(out.flushed(), " fatto\n\nNome: ");
}

TEST(PromptTest, InAFileTheLineEndIsCrLf) {
  scratch_dir dir;
  ASSERT_EQ(open_write(9, "p.txt", kind::text), io::ok);
  write_prompt(9, "Nome: ", true);
  // The second prompt carries on where the first stopped, since neither ends its line. The only CR
  // LF in the file is the one asked for at the start of the first.
  write_prompt(9, "x");
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("p.txt"), "\r\nNome: x");
}

// A value of 3 characters gets 29 blanks before it and one of 31 gets a single blank, while 32
// fill the field exactly. The 40 digits lose their last eight, so the cut keeps the beginning of a
// value and not its end.
TEST(PromptTest, Field32RightJustifiesOrCuts) {
  struct {
    std::string v, want;
  } cases[] = {
      {"abc", rep(' ', 29) + "abc"},
      {"", rep(' ', 32)},
      {rep('q', 31), " " + rep('q', 31)},
      {rep('q', 32), rep('q', 32)},
      {"0123456789012345678901234567890123456789", "01234567890123456789012345678901"},
      {"ab  ", rep(' ', 28) + "ab  "},  // trailing blanks are part of the value
  };
  for (const auto& c : cases) EXPECT_EQ(field32(c.v), c.want) << "\"" << c.v << "\"";
}

TEST(PromptTest, Field32InsideAPrompt) {
  console out(unit_stdout);
  field<32> name("braille.cod");
  // The stored field is trimmed first. With its padding it would already be 32 characters long and
  // stand at the left, whereas the 11 characters of the name alone get 21 blanks in front.
  write_prompt(unit_stdout, " Tabella" + field32(name.trimmed()) + " ? ");
  EXPECT_EQ(out.flushed(), " Tabella" + rep(' ', 21) + "braille.cod ? ");
}

// ---- Fixed-form integer field (I3) -----------------------------------------

TEST(ReadI3Test, Replies) {
  // Only the first three columns count. "1 2" gives 12 because the blank between is ignored, and "
  // 2" gives 0 because its digit stands in the fourth column. A tab is not taken for a blank and
  // is an error. Without a line end, "123" is read since the field is complete, while "12" gives
  // end because a third column was still due.
  struct {
    std::string in, want;
  } cases[] = {
      {"\n", "ok 0"},       {"   \n", "ok 0"},  {",\n", "ok 0"},    {"-\n", "ok 0"},
      {"+\n", "ok 0"},      {"5\n", "ok 5"},    {" 5\n", "ok 5"},   {"+5\n", "ok 5"},
      {"-5\n", "ok -5"},    {" -5\n", "ok -5"}, {"007\n", "ok 7"},  {"1234\n", "ok 123"},
      {"123x\n", "ok 123"},  // the fourth column is skipped
      {"1 2\n", "ok 12"},   {"   2\n", "ok 0"}, {"1,5\n", "ok 1"},  {"12\r\n", "ok 12"},
      {"123", "ok 123"},  // last line without line end, field read whole
      {"12x\n", "error"},   {"x\n", "error"},   {"1.5\n", "error"}, {"\t5\n", "error"},
      {"5-\n", "error"},    {"+-5\n", "error"}, {"'5'\n", "error"}, {"", "end"},
      {"5", "end"},   // last line without line end, shorter than the field
      {"12", "end"},  // the same with two digits: the field is still being read
  };
  for (const auto& c : cases) {
    console in(unit_stdin, c.in);
    // No case expects -99, so the value shows both that a reply counting as 0 really stores the 0
    // and that a failed read stores nothing.
    std::int32_t v = -99;
    io r = read_i3(unit_stdin, v);
    std::string got = name(r);
    if (r == io::ok) got += " " + std::to_string(v);
    EXPECT_EQ(got, c.want) << "reply \"" << c.in << "\"";
    // On error or end the caller keeps its former value, so a default set before the call survives
    // a bad reply.
    if (r != io::ok) {
      EXPECT_EQ(v, -99) << "target changed by \"" << c.in << "\"";
    }
  }
}

TEST(ReadI3Test, EachReadConsumesOneLine) {
  // The first line is longer than the field, the second cannot be read and the third is good. A
  // read that left part of its line behind would make the next one start in the wrong place.
  console in(unit_stdin, "1234567\nabc\n 9\n");
  std::int32_t v = 0;
  ASSERT_EQ(read_i3(unit_stdin, v), io::ok);
  EXPECT_EQ(v, 123);
  EXPECT_EQ(read_i3(unit_stdin, v), io::error);
  ASSERT_EQ(read_i3(unit_stdin, v), io::ok);  // an unreadable line is still consumed
  EXPECT_EQ(v, 9);
  EXPECT_EQ(read_i3(unit_stdin, v), io::end);
  EXPECT_EQ(read_i3(unit_stdin, v), io::end);  // and stays at the end
}

// ---- Fixed-form text fields -------------------------------------------------

TEST(ReadTextTest, FieldWidthAgainstTargetLength) {
  // The last 30 characters all differ, so a cut that is off by one shows. With width 122 the last
  // character stored is the "B", the 22nd of them.
  const std::string l130 = rep('n', 100) + "0123456789abcdefghijABCDEFGHIJ";
  struct {
    const char* what;
    std::string in;
    // When the field is narrower than the target, blanks fill the rest: 122 into 128 adds six.
    // When it is wider, the last characters of the field are stored: "abcd" through width 4 into 2
    // bytes gives "cd", and "a" counts as "a" with three blanks, so two blanks are stored.
    std::size_t w, len;
    // Matters only for a last line without a line end. "abcd" through width 4 is delivered without
    // the end branch and gives end with it.
    bool end_branch;
    std::string want;  // "end" or the target's bytes
  } cases[] = {
      {"A122 of 130 characters", l130 + "\n", 122, 128, false, l130.substr(0, 122) + rep(' ', 6)},
      {"A122 short", "abc\n", 122, 128, false, "abc" + rep(' ', 125)},
      {"A122 empty", "\n", 122, 128, false, rep(' ', 128)},
      {"A4 cut", "sixty\n", 4, 4, false, "sixt"},
      {"A4 padded", "no\n", 4, 4, false, "no  "},
      {"A1", "xyz\n", 1, 1, false, "x"},
      {"A1 empty", "\n", 1, 1, false, " "},
      {"A80 with end branch", "abc\n", 80, 80, true, "abc" + rep(' ', 77)},
      {"wider field keeps its last characters", "abcd\n", 4, 2, false, "cd"},
      {"wider field, short line", "a\n", 4, 2, false, "  "},
      {"CR before LF dropped", "ab\r\n", 4, 4, false, "ab  "},
      {"CR elsewhere kept", "a\rb\n", 4, 4, false, "a\rb "},
      {"bytes pass unchanged", "\xe8\t\x01\n", 4, 4, false, "\xe8\t\x01 "},
      {"no line end, shorter", "abc", 4, 4, false, "end"},
      {"no line end, shorter, end branch", "abc", 4, 4, true, "end"},
      {"no line end, longer", "abcdef", 4, 4, false, "abcd"},
      {"no line end, longer, end branch", "abcdef", 4, 4, true, "end"},
      {"no line end, exact width", "abcd", 4, 4, false, "abcd"},
      {"no line end, exact width, end branch", "abcd", 4, 4, true, "end"},
      {"empty input", "", 4, 4, false, "end"},
      {"empty input, end branch", "", 80, 80, true, "end"},
  };
  for (const auto& c : cases) {
    console in(unit_stdin, c.in);
    // No input or expected text contains this mark, so a byte that was not written stands out, as
    // does a target touched by a read that gives end.
    std::string target(c.len, '#');
    io r = read_text(unit_stdin, target.data(), c.len, c.w, c.end_branch);
    if (c.want == "end") {
      EXPECT_EQ(name(r), "end") << c.what;
      EXPECT_EQ(target, std::string(c.len, '#')) << c.what << ": target changed";
    } else {
      EXPECT_EQ(name(r), "ok") << c.what;
      EXPECT_EQ(target, c.want) << c.what;
    }
  }
}

// The first case reads "abcd", and the second read then finds the file ending while it passes over
// "ef". In the last case "last" fills the field, but with an end branch a line without a line end
// is not delivered.
TEST(ReadTextTest, AfterTheEndEveryReadEndsAtOnce) {
  struct {
    std::string in;
    bool end_branch;
    std::string want;  // results of three reads of A4
  } cases[] = {
      {"abcdef", false, "ok end end"}, {"abc", false, "end end end"},
      {"a\nb\n", false, "ok ok end"},  {"a\nb\n", true, "ok ok end"},
      {"a\nlast", true, "ok end end"},
  };
  for (const auto& c : cases) {
    console in(unit_stdin, c.in);
    std::string got;
    for (int i = 0; i < 3; ++i) {
      field<4> f;
      got += (i ? " " : "") + name(read_text(unit_stdin, f, 4, c.end_branch));
    }
    EXPECT_EQ(got, c.want) << "\"" << c.in << "\"";
  }
}

TEST(ReadTextTest, ListingLinesFromAFile) {
  scratch_dir dir;
  // Holds one line of each awkward sort: an ordinary one, an empty one, one of 90 characters that
  // is cut to 80, and a last one without a line end.
  lay("t.txt", "primo\r\n\r\n" + rep('z', 90) + "\r\nultima senza fine riga");
  ASSERT_EQ(open_read(9, "t.txt", kind::text), io::ok);
  std::string got;
  field<80> f;
  while (read_text(9, f, 80, true) == io::ok) got += std::string(f.trimmed()) + "|";
  // The two bars together are the empty line, which is a record like the others and does not stop
  // the loop. The last line is missing because the end branch is on.
  EXPECT_EQ(got, "primo||" + rep('z', 80) + "|");
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("t.txt"), "primo\r\n\r\n" + rep('z', 90) + "\r\nultima senza fine riga")
      << "a file that was only read is left unchanged";
}

// ---- Free-form values -------------------------------------------------------

// Reads the free-form values of input into targets given by pattern: 'i' an
// integer (starting at 99), 't' a 32-character field, 's' a 4-character field
// (both starting as "-"). The result reads "ok 12 [abc]", "end 5 99".
std::string read_values(const std::string& input, const std::string& pattern) {
  // Written afresh on each call, so that one case sees nothing of the input of the case before.
  lay("v.txt", input);
  if (open_read(9, "v.txt", kind::text) != io::ok) return "cannot open";
  // Each vector has a slot for every position of the pattern, so index k means the same place in
  // all three. They get their full size here because the targets point at the elements, and
  // growing a vector later would leave those pointers dangling.
  std::vector<std::int32_t> ints(pattern.size(), 99);
  std::vector<field<32>> texts(pattern.size(), field<32>("-"));
  std::vector<field<4>> shorts(pattern.size(), field<4>("-"));
  std::vector<free_target> t;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == 'i') t.push_back(target(ints[k]));
    if (pattern[k] == 't') t.push_back(target(texts[k]));
    if (pattern[k] == 's') t.push_back(target(shorts[k]));
  }
  io r;
  // read_free() takes an initializer_list, which cannot be made from a vector, so each number of
  // targets is spelled out. A pattern of more than three letters needs a case of its own here.
  switch (t.size()) {
    case 1:
      r = read_free(9, {t[0]});
      break;
    case 2:
      r = read_free(9, {t[0], t[1]});
      break;
    case 3:
      r = read_free(9, {t[0], t[1], t[2]});
      break;
    default:
      return "bad pattern";
  }
  std::string s = name(r);
  // The values are added whatever the result was, so "end 5 99" shows that the first target was
  // filled before the file ended and the second was left alone.
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == 'i') s += " " + std::to_string(ints[k]);
    // The long field is shown without its padding, which also drops blanks that ended a quoted
    // text. The short field below is shown in full, so that its padding can be checked: "ab" reads
    // as "[ab  ]".
    if (pattern[k] == 't') s += " [" + std::string(texts[k].trimmed()) + "]";
    if (pattern[k] == 's') s += " [" + std::string(shorts[k].view()) + "]";
  }
  (void)close_unit(9);
  return s;
}

// A 99 or a "-" in an expected result marks a target that kept its starting value. In "5,,7" the
// second value is empty, so the second target stays 99 and the 7 is not reached. A line end before
// a comma belongs to the same separator, so "5\n,7" gives 5 and 7, but in "5,\n,7" the first comma
// has already ended the 5 and the next one stands for an empty value.
TEST(ReadFreeTest, Values) {
  // A count works only when it is a positive number before the star: "2*7 8" fills three targets
  // with 7, 7 and 8, while "0*5" is plain text and thus an error for an integer. A quoted text may
  // run over a line end, which adds nothing to it, but a file ending before the closing mark gives
  // end. A plain text may stop at the end of the file.
  struct {
    std::string in, pattern, want;
  } cases[] = {
      // integers
      {" 12 8\n", "ii", "ok 12 8"},
      {"\t12\t8\n", "ii", "ok 12 8"},
      {"12 8\r\n", "ii", "ok 12 8"},
      {"+5 -6\n", "ii", "ok 5 -6"},
      {"5 , 7\n", "ii", "ok 5 7"},
      {"5,7\n", "ii", "ok 5 7"},
      {"5\n7\n", "ii", "ok 5 7"},
      {"\n\n 5\n\n7\n", "ii", "ok 5 7"},
      {"5,\n7\n", "ii", "ok 5 7"},
      {"5\n,7\n", "ii", "ok 5 7"},  // a line end counts as a blank before the comma
      {"5\n\n  , 7\n", "ii", "ok 5 7"},
      {"5,\n,7\n", "ii", "ok 5 99"},
      {"2147483647 -2147483648\n", "ii", "ok 2147483647 -2147483648"},
      // empty values and the slash
      {"5,,7\n", "ii", "ok 5 99"},
      {",7\n", "ii", "ok 99 7"},
      {"5/\n", "ii", "ok 5 99"},
      {"5 / 7\n", "ii", "ok 5 99"},
      {"/\n", "ii", "ok 99 99"},
      // repeat counts
      {"3*7\n", "ii", "ok 7 7"},
      {"3*7\n", "iii", "ok 7 7 7"},
      {"2*7 8\n", "iii", "ok 7 7 8"},
      {"2*ab\n", "tt", "ok [ab] [ab]"},
      {"2*'a b'\n", "tt", "ok [a b] [a b]"},
      {"2*\"a b\" 'c'\n", "ttt", "ok [a b] [a b] [c]"},
      {"2* 5\n", "ii", "ok 99 99"},  // "r*" alone stands for r empty values
      {"1* 5\n", "ii", "ok 99 5"},
      {"1*7 8\n", "ii", "ok 7 8"},
      {"1*'x'\n", "t", "ok [x]"},
      {"1*'a b' 'c'\n", "tt", "ok [a b] [c]"},
      {"0*5\n", "i", "error 99"},  // no repeat count: a value that is no integer
      {"0*5\n", "t", "ok [0*5]"},
      {"x*'a'\n", "t", "ok [x*'a']"},
      // plain texts
      {" abc def\n", "t", "ok [abc]"},
      {"abc,def\n", "tt", "ok [abc] [def]"},
      {"abc/def\n", "tt", "ok [abc] [-]"},
      {"it's\n", "t", "ok [it's]"},
      {"abcdef\n", "s", "ok [abcd]"},
      {"ab\n", "s", "ok [ab  ]"},
      {"abc", "t", "ok [abc]"},  // a plain value may end at the end of the file
      {"12 Braille italiano\n", "it", "ok 12 [Braille]"},
      // quoted texts
      {" 'abc def'\n", "t", "ok [abc def]"},
      {" \"abc def\"\n", "t", "ok [abc def]"},
      {"' a, b/c '\n", "t", "ok [ a, b/c]"},
      {"'it''s'\n", "t", "ok [it's]"},
      {"\"say \"\"hi\"\"\"\n", "t", "ok [say \"hi\"]"},
      {"\"it's\"\n", "t", "ok [it's]"},
      {"'abc\ndef'\n", "t", "ok [abcdef]"},
      {"''\n", "t", "ok []"},
      {"'a' 'b'\n", "tt", "ok [a] [b]"},
      {"12 'Braille italiano'\n", "it", "ok 12 [Braille italiano]"},
      // end of the file before every target has a value
      {"", "ii", "end 99 99"},
      {"\n  \n\n", "ii", "end 99 99"},
      {"5\n", "ii", "end 5 99"},
      {"5", "ii", "end 5 99"},
      {"'abc", "t", "end [-]"},
      {"5 'abc\n", "it", "end 5 [-]"},
      // unreadable integers
      {"1.5\n", "i", "error 99"},
      {"1.\n", "i", "error 99"},
      {"1e3\n", "i", "error 99"},
      {"1E3\n", "i", "error 99"},
      {"1d3\n", "i", "error 99"},
      {"1D3\n", "i", "error 99"},
      {"abc\n", "i", "error 99"},
      {"'5'\n", "i", "error 99"},
      {"-\n", "i", "error 99"},
      {"2147483648\n", "i", "error 99"},
      {"-2147483649\n", "i", "error 99"},
      {"99999999999999999999\n", "i", "error 99"},
  };
  scratch_dir dir;
  for (const auto& c : cases)
    EXPECT_EQ(read_values(c.in, c.pattern), c.want) << "\"" << c.in << "\" into " << c.pattern;
}

TEST(ReadFreeTest, TheRestOfTheLineIsSkipped) {
  // What is skipped is the rest of the line on which the last value stood, not of the line where
  // the statement began. In "1\n2 3\n4" the first statement ends on the second line, so the 3 is
  // dropped and the next one reads 4. A slash does the same, leaving the second target at 99.
  struct {
    std::string in, want;  // two statements: two integers, then one
  } cases[] = {
      {"1 2 3\n4\n", "1 2 4"},
      {"1 2, 3\n4 5\n", "1 2 4"},
      {"1\n2 3\n4\n", "1 2 4"},
      {"1/ 2\n4\n", "1 99 4"},
      {"1 2\n\n 4\n", "1 2 4"},
      {"1 2\n,4\n", "1 2 99"},  // the comma begins the next statement's line
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    lay("r.txt", c.in);
    ASSERT_EQ(open_read(9, "r.txt", kind::text), io::ok);
    // Set again for each case, since a 99 in an expected result means that the target was left
    // unchanged.
    std::int32_t a = 99, b = 99, d = 99;
    io r1 = read_free(9, {target(a), target(b)});
    // Has to follow the first read as a statement of its own, because both move the same position
    // in the file and the second starts where the first left it.
    io r2 = read_free(9, {target(d)});
    EXPECT_EQ(name(r1) + " " + name(r2), "ok ok") << "\"" << c.in << "\"";
    EXPECT_EQ(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d), c.want)
        << "\"" << c.in << "\"";
    ASSERT_EQ(close_unit(9), io::ok);
  }
}

TEST(ReadFreeTest, QuotedValueAcrossLinesThenNextLine) {
  scratch_dir dir;
  // The text spans two lines and comes back joined as "ab". The "x" after the closing mark is
  // skipped with its line, and if it were left, the integer read that follows would meet it and
  // fail.
  lay("q.txt", "'a\nb' x\n9\n");
  ASSERT_EQ(open_read(9, "q.txt", kind::text), io::ok);
  field<32> s;
  std::int32_t v = 0;
  ASSERT_EQ(read_free(9, {target(s)}), io::ok);
  EXPECT_EQ(std::string(s.trimmed()), "ab");
  ASSERT_EQ(read_free(9, {target(v)}), io::ok);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(read_free(9, {target(v)}), io::end);
  EXPECT_EQ(read_free(9, {target(v)}), io::end);
  // The two reads that found the end did not touch the value read before them.
  EXPECT_EQ(v, 9);
}

TEST(ReadFreeTest, ReadsTheConsoleToo) {
  console in(unit_stdin, " 3 4\n");
  std::int32_t a = 0, b = 0;
  ASSERT_EQ(read_free(unit_stdin, {target(a), target(b)}), io::ok);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  // Both values stood on the only line of input, so nothing is left for a further statement.
  EXPECT_EQ(read_free(unit_stdin, {target(a)}), io::end);
}

// ---- Lines of any length ------------------------------------------------------

// How far into the file a reading went: the reading takes what its values
// need, not the rest of a long line (the stream's buffer aside).
long long read_so_far(int u) { return static_cast<long long>(std::ftell(unit_at(u).f)); }

// Sixteen times the limit below, 16,777,216 bytes against 1,048,576, so a reading that runs
// through the line cannot pass for one that stops early.
constexpr std::size_t long_line = 16u << 20;
constexpr long long little = 1 << 20;  // well past the buffer, far below the line

// A header of a number and a title, then a very long rest without a line
// end: the values are read, the rest is never read.
TEST(LongLineTest, AHeaderReadsOnlyWhatItsValuesNeed) {
  // A 32-character title is complete once the field is full, so the quoted title without a closing
  // mark is accepted here, although a short one such as "'abc" gives end. The two long numbers
  // must be refused after a limited number of digits. This holds for the zeros as well, even
  // though their value would be only 5.
  struct {
    const char* what;
    std::string file;
    io want;
    std::int32_t number;
    std::string title;
  } cases[] = {
      {"a quoted title, then a long rest", "7 'Titolo' " + rep('x', long_line), io::ok, 7,
       "Titolo"},
      {"a long unquoted title", "7 " + rep('y', long_line), io::ok, 7, rep('y', 32)},
      {"a long quoted title without its end", "7 '" + rep('z', long_line), io::ok, 7, rep('z', 32)},
      {"a long number", rep('1', long_line) + " 'T'\r\n", io::error, -1, ""},
      {"a long number of zeros is no number either", rep('0', long_line) + "5 'T'\r\n", io::error,
       -1, ""},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    lay("h.cod", c.file);
    ASSERT_EQ(open_read(1, "h.cod", kind::text), io::ok);
    std::int32_t number = -1;
    field<32> title;
    EXPECT_EQ(name(read_free(1, {target(number), target(title)})), name(c.want)) << c.what;
    // Checked for the refused numbers too, since an error must not cost a pass through the whole
    // line. It has to come before the unit is closed, as closing clears the stream whose position
    // is asked for.
    EXPECT_LT(read_so_far(1), little) << c.what;
    // For a case that expects an error, the number and title in the table are only fillers and are
    // not compared.
    if (c.want == io::ok) {
      EXPECT_EQ(number, c.number) << c.what;
      EXPECT_EQ(std::string(title.trimmed()), c.title) << c.what;
    }
    ASSERT_EQ(close_unit(1), io::ok);
  }
}

// After a long line cut short, the next reading starts at the next line, by
// every kind of reading.
TEST(LongLineTest, TheNextReadingStartsAtTheNextLine) {
  scratch_dir dir;
  std::string first = rep('a', long_line) + "\r\n";
  // Long and short lines alternate, so that each kind of reading in turn has to find its way past
  // the rest of a long line left by the one before.
  lay("l.txt", first + "12\r\n" + first + " 5 6\r\n" + first + "fine\r\n");
  ASSERT_EQ(open_read(9, "l.txt", kind::text), io::ok);
  field<4> f;
  ASSERT_EQ(read_text(9, f, 4), io::ok);
  EXPECT_EQ(f.view(), "aaaa");
  // The rest of the line has not been passed over yet. It is only marked to be skipped, and the
  // next reading on the unit does the work, so a program that reads no further does not pay for
  // it.
  EXPECT_LT(read_so_far(9), little);
  std::int32_t v = 0;
  // This read first passes over what is left of the 16 MiB line. Otherwise it would find more a's
  // and give an error instead of 12.
  ASSERT_EQ(read_i3(9, v), io::ok);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(read_i3(9, v), io::error);  // three a's are no number; the line is passed over
  std::int32_t a = 0, b = 0;
  // Starts after a read that failed within a long line, so it shows that an error also leaves the
  // rest of its line to be skipped.
  ASSERT_EQ(read_free(9, {target(a), target(b)}), io::ok);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  field<32> t;
  ASSERT_EQ(read_free(9, {target(t)}), io::ok);
  EXPECT_EQ(std::string(t.trimmed()), rep('a', 32));
  ASSERT_EQ(read_text(9, f, 4), io::ok);
  EXPECT_EQ(f.view(), "fine");
  EXPECT_EQ(read_text(9, f, 4), io::end);
  ASSERT_EQ(close_unit(9), io::ok);
}

// A field that ends right before a CR LF, or on the CR, reads as on a short
// line: the CR is never taken into the field.
TEST(LongLineTest, TheCrOfTheLineEndNeverEntersAField) {
  // In "abc\r\n" the CR falls on the fourth column, and only the LF after it shows that it belongs
  // to the line end, so the field is padded with a blank instead. In "ab\rd" another character
  // follows the CR, which therefore stays as data.
  struct {
    std::string file;
    std::string want;
  } cases[] = {
      {"abcd\r\nx\r\n", "abcd"},
      {"abc\r\nx\r\n", "abc "},
      {"abcde\r\nx\r\n", "abcd"},
      {"ab\rd\r\nx\r\n", "ab\rd"},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    lay("c.txt", c.file);
    ASSERT_EQ(open_read(9, "c.txt", kind::text), io::ok);
    field<4> f;
    ASSERT_EQ(read_text(9, f, 4), io::ok);
    EXPECT_EQ(std::string(f.view()), c.want);
    field<1> g;
    // Reading the second line shows that the first was left behind whole, including a CR LF that
    // the full field had not reached.
    ASSERT_EQ(read_text(9, g, 1), io::ok);
    EXPECT_EQ(g.view(), "x");
    ASSERT_EQ(close_unit(9), io::ok);
  }
}

}  // namespace

}  // namespace records
