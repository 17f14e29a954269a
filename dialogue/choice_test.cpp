// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/choice.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace testutil = records::testutil;
using records::unit_stdin;
using records::unit_stdout;

namespace dialogue {

namespace {

// The console lines of the table choice, as the console writes them: a
// free-form line begins with a blank, and a line of more than 80 columns goes
// on in the next.
std::string pad(const std::string& s, std::size_t width) {
  // Text as long as the width or longer comes back whole. The test before the subtraction matters
  // because both sizes are unsigned, and 32 - 40 would wrap to a huge count.
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}
const std::string heading = "  Tabelle di codici Braille disponibili \n";
// For k = 1 the line has 3 + 32 + 2 + 32 = 69 columns, so it stays below 80 and is not broken.
std::string entry(int k, const std::string& name, const std::string& title) {
  return " " + std::to_string(k) + " " + pad(name, 32) + "  " + pad(title, 32) + "\n";
}
// The break falls before the target name: 28 columns of text, 32 of source and "e " make 62, and
// 32 more would pass 80. The next line then starts with its own blank.
std::string pair_line(const std::string& source, const std::string& target) {
  return "  Impostata conversione fra " + pad(source, 32) + "e \n " + pad(target, 32) + "\n";
}
// Prompts end without a newline and the typed reply is not part of the captured output, so
// whatever comes next is expected right behind them.
const std::string confirm = " Confermi? (Invio per confermare o \"n\" per altra scelta";
const std::string ask_source = " Numero della tabella dei codici del file da convertire: ";
const std::string ask_target = " Numero della tabella dei codici del file convertito: ";
const std::string invalid = "  Numero non valido \n";
// The titles are the quoted texts in the first lines of the files that the Cases test writes; the
// two places must change together.
const std::string list = heading + entry(1, "a.cod", "Tabella A") + entry(2, "b.cod", "Tabella B");

// Every member has a default, so a case names only what differs from it. Designated initializers
// must keep the order of declaration.
struct choice_case {
  const char* what = "";
  std::int32_t remembered[2] = {0, 0};  // the pair read from tramutex.t12
  std::string input = {};
  std::string out = {};
  step result = step::next;
  // When the input ends early this equals the remembered pair. With {1, 3} remembered and only "2"
  // typed it stays {1, 3}, so a first number may not reach s.pair before the second is valid.
  std::int32_t pair[2] = {0, 0};  // the pair afterwards
  std::string t12 = {};           // tramutex.t12 afterwards; empty: not written
};

// These strings are built at start-up from the constants above. Initialization follows the order
// within the file, so the table has to stay below them.
const choice_case cases[] = {
    {
        .what = "no pair remembered: the list, two numbers, the pair told and saved",
        .input = "2\n1\n",
        .out = list + ask_source + ask_target + pair_line("b.cod", "a.cod"),
        .pair = {2, 1},
        .t12 = " 2 1\r\n",
    },
    {
        .what = "the remembered pair confirmed by Enter: no list, nothing saved",
        .remembered = {1, 2},
        .input = "\n",
        .out = pair_line("a.cod", "b.cod") + confirm,
        .pair = {1, 2},
    },
    {
        .what = "the remembered pair declined: the list and a new pair",
        .remembered = {1, 2},
        .input = "n\n2\n2\n",
        .out = pair_line("a.cod", "b.cod") + confirm + list + ask_source + ask_target +
               pair_line("b.cod", "b.cod"),
        .pair = {2, 2},
        .t12 = " 2 2\r\n",
    },
    {
        .what = "a remembered number beyond the list is not offered",
        .remembered = {1, 3},
        .input = "1\n2\n",
        .out = list + ask_source + ask_target + pair_line("a.cod", "b.cod"),
        .pair = {1, 2},
        .t12 = " 1 2\r\n",
    },
    {
        .what = "numbers outside the list, and words, are asked again",
        .input = "0\n3\nuno\n1\n-1\n2\n",
        .out = list + ask_source + invalid + ask_source + invalid + ask_source + invalid +
               ask_source + ask_target + invalid + ask_target + pair_line("a.cod", "b.cod"),
        .pair = {1, 2},
        .t12 = " 1 2\r\n",
    },
    {
        .what = "the input ends at the second number: the pair stays as it was",
        .remembered = {1, 3},
        .input = "2\n",
        .out = list + ask_source + ask_target,
        .result = step::input_ended,
        .pair = {1, 3},
    },
    {
        .what = "the input ends at the confirmation",
        .remembered = {2, 1},
        .out = pair_line("b.cod", "a.cod") + confirm,
        .result = step::input_ended,
        .pair = {2, 1},
    },
};

class ChoiceTest : public testing::Test {
 protected:
  // Files are put here by path, while choose_tables gets bare names such as a.cod; the tests count
  // on this folder being the current one.
  testutil::scratch_dir dir_;
};

TEST_F(ChoiceTest, Cases) {
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.put("a.cod", "1 'Tabella A'\r\n65 1\r\n");
    dir_.put("b.cod", "2 'Tabella B'\r\n97 1\r\n");
    // One fixture serves all the cases, so the pair file of the case before must go: the first
    // case saves " 2 1", and the second expects no file. Removing a file that does not exist is no
    // error here.
    std::filesystem::remove(dir_.file("tramutex.t12"));
    run_state s;
    // Two entries make 1 and 2 the valid numbers, which is why a remembered 3 is not offered.
    s.cat.count = 2;
    s.cat.names[1].set("a.cod");
    s.cat.names[2].set("b.cod");
    s.pair[0] = c.remembered[0];
    s.pair[1] = c.remembered[1];
    step result;
    std::string out;
    {
      // Both consoles live only in this block, so each case starts with its own input and an empty
      // screen. The output is copied out before they are destroyed.
      testutil::console in(unit_stdin, c.input);
      testutil::console screen(unit_stdout);
      result = choose_tables(s);
      out = screen.written();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(s.pair[0], c.pair[0]);
    EXPECT_EQ(s.pair[1], c.pair[1]);
    EXPECT_EQ(testutil::slurp(dir_.file("tramutex.t12")), c.t12.empty() ? "<missing>" : c.t12);
  }
}

// A table whose header cannot be read is listed with a blank title.
TEST_F(ChoiceTest, ATableWithoutAReadableHeaderHasABlankTitle) {
  dir_.put("a.cod", "1 'Tabella A'\r\n65 1\r\n");
  // Two kinds of missing title are covered: b.cod exists but is empty, and manca.cod is never
  // created. Number 3 can still be chosen, since the choice does not depend on a readable table.
  dir_.put("b.cod", "");
  run_state s;
  s.cat.count = 3;
  s.cat.names[1].set("a.cod");
  s.cat.names[2].set("b.cod");
  s.cat.names[3].set("manca.cod");
  testutil::console in(unit_stdin, "1\n3\n");
  testutil::console screen(unit_stdout);
  EXPECT_EQ(choose_tables(s), step::next);
  EXPECT_EQ(screen.written(), heading + entry(1, "a.cod", "Tabella A") + entry(2, "b.cod", "") +
                                  entry(3, "manca.cod", "") + ask_source + ask_target +
                                  pair_line("a.cod", "manca.cod"));
}

}  // namespace

}  // namespace dialogue
