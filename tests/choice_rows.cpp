// SPDX-License-Identifier: LGPL-2.1-or-later
// The code-table catalogue and the table choice: the offer of the remembered
// pair, the table list, the two number prompts and the pair saved.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;
using e2e::present;

std::vector<e2e::file> ab_with(std::vector<e2e::file> more) {
  std::vector<e2e::file> f = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}};
  f.insert(f.end(), more.begin(), more.end());
  return f;
}

// The remembered pair 2 1, offered; reply confirms it: the conversion runs
// from b.cod to a.cod, and the pair file keeps its two-line form.
e2e::row confirmed(std::string name, std::string reply) {
  return {
      .name = std::move(name),
      .files = {{"a.cod", a_cod},
                {"b.cod", b_cod},
                {"lettera.bra", in_b},
                {"tramutex.t12", " 2\r\n 1\r\n"}},
      .input = "lettera.bra\n" + reply + "\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "a.cod") +
             confirm + finish("lettera-cnv.txt"),
      .files_after = {exact("tramutex.t12", " 2\r\n 1\r\n"), exact("lettera-cnv.txt", in_a)},
  };
}

// The remembered pair 2 1, offered and declined by reply: the table list,
// then 1 and 2 chosen and saved.
e2e::row declined(std::string name, std::string reply) {
  return {
      .name = std::move(name),
      .files = ab_with({{"tramutex.t12", " 2\r\n 1\r\n"}}),
      .input = "lettera.bra\n" + reply + "\n1\n2\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "a.cod") +
             confirm + list_ab() + ask_source + ask_target + pair_line("a.cod", "b.cod") +
             finish("lettera-cnv.txt"),
      .files_after = {exact("tramutex.t12", " 1 2\r\n"), exact("lettera-cnv.txt", in_b)},
  };
}

// A remembered pair that does not fit the two tables: not offered.
e2e::row not_offered(std::string name, std::string t12) {
  return {
      .name = std::move(name),
      .files = ab_with({{"tramutex.t12", t12}}),
      .input = "lettera.bra\n1\n2\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
             ask_target + pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
      .files_after = {exact("tramutex.t12", " 1 2\r\n"), exact("lettera-cnv.txt", in_b)},
  };
}

std::string refused(const std::string& prompt, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += prompt + invalid;
  return s;
}

// Ten tables: the titles of entries 1 to 9 begin one column left of entry 10's.
std::vector<e2e::file> ten_tables() {
  std::vector<e2e::file> f;
  for (int k = 1; k <= 10; ++k) {
    std::string n = (k < 10 ? "t0" : "t") + std::to_string(k);
    f.push_back({n + ".cod", std::to_string(k) + " 'Titolo " + std::to_string(k) + "'\r\n"});
  }
  return f;
}
std::string ten_entries() {
  std::string s = heading;
  for (int k = 1; k <= 10; ++k) {
    std::string n = (k < 10 ? "t0" : "t") + std::to_string(k);
    s += entry(k, n + ".cod", "Titolo " + std::to_string(k));
  }
  return s;
}

// t001.cod to t101.cod.
std::string table_name(int k) {
  std::string n = std::to_string(k);
  return "t" + std::string(3 - n.size(), '0') + n + ".cod";
}

const std::string long_title = "Un titolo lungo, oltre trentadue caratteri";

const std::vector<e2e::row> choice_rows = {
    confirmed("EnterConfirms", ""),
    confirmed("BlanksConfirm", "    "),
    confirmed("TwoBlanksThenLetterConfirm", "  n"),
    confirmed("FourBlanksThenLetterConfirm", "    n"),
    declined("LowerNDeclines", "n"),
    declined("UpperNDeclines", "N"),
    declined("OtherLetterDeclines", "x"),
    declined("SiDeclines", "si"),
    declined("BlankThenLetterDeclines", " n"),
    declined("TabDeclines", "\t"),

    // Declining and choosing the same pair again rewrites the file.
    [] {
      e2e::row r = declined("DeclinedThenSamePairRewritten", "n");
      r.files[2].bytes = in_b;
      r.input = "lettera.bra\nn\n2\n1\n\n";
      r.out = banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "a.cod") +
              confirm + list_ab() + ask_source + ask_target + pair_line("b.cod", "a.cod") +
              finish("lettera-cnv.txt");
      r.files_after = {exact("tramutex.t12", " 2 1\r\n"), exact("lettera-cnv.txt", in_a)};
      return r;
    }(),

    not_offered("PairAboveCatalogue", " 3 1\r\n"),
    not_offered("TargetAboveCatalogue", " 2 5\r\n"),
    not_offered("SourceZero", " 0 1\r\n"),
    not_offered("TargetNegative", " 1 -2\r\n"),

    // Refused numbers repeat only their own prompt; the table list is
    // written once. "   2" is 0 (three blanks fill the field), "1234" is 123,
    // "0015" is 1 (only three characters count), "2,9" is 2.
    {.name = "InvalidNumbersAreAskedAgain",
     .files = ab_with({}),
     .input = "lettera.bra\nx\n-1\n\n   2\n1234\n2 x\n0\n3\n1 2\n0015\n3\n2x\n-2\n+\n2,9\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() +
            refused(ask_source, 9) + ask_source + refused(ask_target, 4) + ask_target +
            pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", " 1 2\r\n"), exact("lettera-cnv.txt", in_b)}},
    {.name = "SignAndBlanksInNumbers",
     .files = ab_with({}),
     .input = "lettera.bra\n+2\n 1\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("b.cod", "a.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", " 2 1\r\n"),
                     exact("lettera-cnv.txt", "\0\0\0\r\n\0\0\0\x0c"s)}},
    {.name = "SameTableTwiceIsAccepted",
     .files = ab_with({}),
     .input = "lettera.bra\n1\n1\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "a.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", " 1 1\r\n"), exact("lettera-cnv.txt", in_a)}},

    // The input ends while a choice is awaited: nothing is saved.
    {.name = "InputEndsAtConfirmation",
     .files = ab_with({{"tramutex.t12", " 2 1\r\n"}}),
     .input = "lettera.bra\n",
     .out =
         banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "a.cod") + confirm,
     .err = input_ended,
     .files_after = {exact("tramutex.t12", " 2 1\r\n"), absent("lettera-cnv.txt")},
     .status = 1},
    {.name = "InputEndsAtTargetPrompt",
     .files = ab_with({}),
     .input = "lettera.bra\n1\n5\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + invalid + ask_target,
     .err = input_ended,
     .files_after = {absent("tramutex.t12"), absent("lettera-cnv.txt")},
     .status = 1},

    // Titles as the free-form reading gives them.
    {.name = "TitlesAsRead",
     .files = {{"lettera.bra", in_a},
               {"a.cod", a_cod},
               {"b.cod", "2 Tabella B\r\n97 1\r\n"},
               {"c.cod", "3\r\n65 1\r\n66 12\r\n"},
               {"d.cod", "4 \"" + long_title + "\"\r\n"},
               {"e.cod", "5 'L''apice'\r\n"}},
     .input = "lettera.bra\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, "b.cod", "Tabella") +
            entry(3, "c.cod", "65") + entry(4, "d.cod", long_title.substr(0, 32)) +
            entry(5, "e.cod", "L'apice") + ask_source,
     .err = input_ended,
     .status = 1},
    // A repeat count of 1 stands for one copy of the title, as 2 stands
    // for two.
    {.name = "RepeatCountOfTheTitle",
     .files = {{"lettera.bra", in_a},
               {"a.cod", "5 1*'x'\r\n65 1\r\n"},
               {"b.cod", "5 2*'x'\r\n97 1\r\n"},
               {"c.cod", "5 1*y\r\n97 1\r\n"}},
     .input = "lettera.bra\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading + entry(1, "a.cod", "x") +
            entry(2, "b.cod", "x") + entry(3, "c.cod", "y") + ask_source,
     .err = input_ended,
     .status = 1},
    {.name = "TenTablesListed",
     .files =
         [] {
           auto f = ten_tables();
           f.push_back({"lettera.bra", in_a});
           return f;
         }(),
     .input = "lettera.bra\n11\n10\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + ten_entries() + ask_source +
            invalid + ask_source + ask_target,
     .err = input_ended,
     .status = 1},
    // Headers that give no whole number and title show a blank title, and
    // the table stays selectable: an empty table converts every byte from
    // 33 on to 0, without a message.
    {.name = "UnreadableHeadersShowBlankTitles",
     .files = {{"a.cod", a_cod},
               {"e.cod", ""},
               {"n.cod", "3\r\n"},
               {"x.cod", "abc 'x'\r\n65 1\r\n"},
               {"lettera.bra", in_a}},
     .input = "lettera.bra\n2\n1\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, "e.cod", "") + entry(3, "n.cod", "") +
            entry(4, "x.cod", "") + ask_source + ask_target + pair_line("e.cod", "a.cod") +
            finish("lettera-cnv.txt"),
     .files_after = {exact("lettera-cnv.txt", "\0\0\0\r\n\0\0\0\x0c"s),
                     exact("tramutex.t12", " 2 1\r\n"), exact("e.cod", "")}},
    // Into an empty table every cell of the source table is unmatched.
    {.name = "EmptyTargetTable",
     .files = {{"a.cod", a_cod}, {"e.cod", ""}, {"lettera.bra", in_a}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, "e.cod", "") + ask_source + ask_target +
            pair_line("a.cod", "e.cod") + blank_line +
            "  Non trovata la corrispondenza del codice dei punti Braille  1\n"
            "  Non trovata la corrispondenza del codice dei punti Braille  12\n"
            "  Non trovata la corrispondenza del codice dei punti Braille  14\n" +
            created("lettera-cnv.txt") + blank_line + closing,
     .files_after = {exact("lettera-cnv.txt", "\0\0\0\r\n\0\0\0\x0c"s)}},
    // The catalogue keeps 100 tables: 100 is a valid number, 101 is not.
    {.name = "HundredTablesKept",
     .files =
         [] {
           std::vector<e2e::file> f = {{"lettera.bra", in_a}};
           for (int k = 1; k <= 101; ++k)
             f.push_back({table_name(k), std::to_string(k) + " T\r\n"});
           return f;
         }(),
     .input = "lettera.bra\n101\n100\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") +
            [] {
              std::string s = heading;
              for (int k = 1; k <= 100; ++k) s += entry(k, table_name(k), "T");
              return s;
            }() +
            ask_source + invalid + ask_source + ask_target,
     .err = input_ended,
     .status = 1},
    // A name of exactly 32 characters is whole; inner blanks are kept.
    {.name = "TableNamesWithBlanksAnd32Characters",
     .files = {{"tabella b.cod", b_cod},
               {std::string(28, 't') + ".cod", a_cod},
               {"lettera.bra", in_a}},
     .input = "lettera.bra\n2\n1\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "tabella b.cod", "Tabella B") +
            entry(2, std::string(28, 't') + ".cod", "Tabella A") + ask_source + ask_target +
            pair_line(std::string(28, 't') + ".cod", "tabella b.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("lettera-cnv.txt", in_b)}},
    // Tables are numbered by name without regard to case, on every host.
    {.name = "MixedCaseNamesNumberedAlike",
     .files = {{"Zeta.cod", "3 'Zeta'\r\n97 1\r\n98 12\r\n99 14\r\n"},
               {"alfa.cod", "1 'Alfa'\r\n49 1\r\n50 12\r\n51 14\r\n"},
               {"Brf.COD", a_cod},
               {"lettera.bra", in_a}},
     .input = "lettera.bra\n2\n3\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "alfa.cod", "Alfa") + entry(2, "Brf.COD", "Tabella A") +
            entry(3, "Zeta.cod", "Zeta") + ask_source + ask_target +
            pair_line("Brf.COD", "Zeta.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", " 2 3\r\n"), exact("lettera-cnv.txt", in_b)}},
    // An old listing whose name differs in case is rewritten under its own
    // name, and read back from it.
    {.name = "OldListingRewrittenUnderItsOwnCase",
     .files = ab_with(
         {{"TABELLE.TXT", "\r\n\r\n\r\n\r\n\r\n" + std::string(36, '-') + "vecchia.cod\r\n"}}),
     .input = "lettera.bra\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source,
     .err = input_ended,
     .files_after = {present("TABELLE.TXT"), absent("tabelle.txt")},
     .status = 1,
     .posix_only = true},
    // The listing that the program writes on a POSIX host.
    // Entry lines: date, two blanks, time, the size ending in column 35, a
    // blank and the name from column 37; only regular files named *.cod.
    {.name = "ListingWrittenOnPosix",
     .files = {{"b.cod", b_cod, e2e::local_time(2024, 3, 5, 14, 7)},
               {"A.COD", a_cod + "68 145\r\n", e2e::local_time(2023, 12, 31, 9, 5)},
               {"note.txt", "x"},
               {"sub.cod/", ""}},
     .input = "",
     .out = banner + ask_name(),
     .err = input_ended,
     .files_after = {e2e::exact_in_folder(
         "tabelle.txt",
         " Volume in drive has no label.\r\n"
         " Volume Serial Number is 0000-0000\r\n"
         "\r\n"
         " Directory of {folder}\r\n"
         "\r\n"
         "31/12/2023  09:05" +
             e2e::rjust(std::to_string(a_cod.size() + 8), 18) + " A.COD\r\n" + "05/03/2024  14:07" +
             e2e::rjust(std::to_string(b_cod.size()), 18) + " b.cod\r\n" + e2e::rjust("2", 16) +
             " File(s) " + e2e::rjust(std::to_string(2 * b_cod.size() + 8), 14) + " bytes\r\n")},
     .status = 1,
     .posix_only = true},
};

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Choice, RowTest, testing::ValuesIn(choice_rows), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Choice, PacedRowTest, testing::ValuesIn(e2e::with_replies(choice_rows)),
                         e2e::row_name);
