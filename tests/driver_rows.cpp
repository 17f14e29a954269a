// SPDX-License-Identifier: LGPL-2.1-or-later
// The run as a whole: banner, phases in order, closing prompt, exit status.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;
using e2e::present;

// A first run that converts lettera.bra from a.cod to b.cod, choosing the
// tables by number; input is what the user types.
e2e::row first_conversion(std::string name, std::string input, std::vector<std::string> args) {
  return {
      .name = std::move(name),
      .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}},
      .input = std::move(input),
      .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
             ask_target + pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
      .err = "",
      .files_after = {exact("lettera-cnv.txt", in_b), exact("tramutex.t12", " 1 2\r\n"),
                      exact("a.cod", a_cod), exact("b.cod", b_cod), exact("lettera.bra", in_a),
                      present("tabelle.txt")},
      .no_other_files = true,
      .args = std::move(args),
  };
}

const std::vector<e2e::row> driver_rows = {
    // No settings files and no code tables: after the list's heading the run
    // says there is no table and goes to the closing prompt, with status 1
    // and nothing converted; the replies meant for the numbers are not read.
    {.name = "FirstRunWithoutTablesSaysSoAndEnds",
     .files = {{"lettera.bra", in_a}},
     .input = "lettera.bra\n1\n2\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading + no_tables,
     .files_after = {exact("lettera.bra", in_a), present("tabelle.txt"), absent("tramutex.t12"),
                     absent("tramutex.pth"), absent("lettera-cnv.txt")},
     .no_other_files = true,
     .status = 1},
    // A remembered pair without its tables is not offered, and stays as it is.
    {.name = "RememberedPairWithoutTablesSaysSoAndEnds",
     .files = {{"lettera.bra", in_a}, {"tramutex.t12", " 1 2\r\n"}},
     .input = "lettera.bra\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading + no_tables,
     .files_after = {exact("lettera.bra", in_a), present("tabelle.txt"),
                     exact("tramutex.t12", " 1 2\r\n"), absent("lettera-cnv.txt")},
     .no_other_files = true,
     .status = 1},
    {.name = "NoInputAtAll",
     .input = std::nullopt,
     .out = banner + ask_name(),
     .err = input_ended,
     .files_after = {present("tabelle.txt")},
     .no_other_files = true,
     .status = 1},
    // A last line without its line end does not reach the reply.
    {.name = "LastLineWithoutLineEndIsNoReply",
     .files = {{"lettera.bra", in_a}},
     .input = "lettera.bra",
     .out = banner + ask_name(),
     .err = input_ended,
     .files_after = {exact("lettera.bra", in_a), present("tabelle.txt"), absent("lettera-cnv.txt")},
     .no_other_files = true,
     .status = 1},
    {.name = "InputEndsAfterFileNotFound",
     .input = "manca\n",
     .out = banner + ask_name() + not_found + ask_name(),
     .err = input_ended,
     .files_after = {present("tabelle.txt"), absent("manca.bra")},
     .no_other_files = true,
     .status = 1},
    first_conversion("FirstRunConvertsChosenPair", "lettera.bra\n1\n2\n\n", {}),
    first_conversion("ArgumentsAreIgnored", "lettera.bra\n1\n2\n\n",
                     {"altro.bra", "-h", "2", "1", "--help"}),
    // The closing reply is read and ignored; its end is a normal end.
    first_conversion("InputEndsAtClosingPrompt", "lettera.bra\n1\n2\n", {}),
    first_conversion("TextTypedAtClosingPromptIsIgnored", "lettera.bra\n1\n2\nn\n", {}),
    first_conversion("UnendedLineAtClosingPrompt", "lettera.bra\n1\n2\nfine", {}),
    // A carriage return before the line feed is not part of a reply.
    first_conversion("RepliesEndedByCrLf", "lettera.bra\r\n1\r\n2\r\n\r\n", {}),
};

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Driver, RowTest, testing::ValuesIn(driver_rows), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Driver, PacedRowTest, testing::ValuesIn(e2e::with_replies(driver_rows)),
                         e2e::row_name);
