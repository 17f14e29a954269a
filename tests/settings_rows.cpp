// SPDX-License-Identifier: LGPL-2.1-or-later
// The remembered settings: tramutex.t12 (the pair) and tramutex.pth (the
// working folder and the remembered name), read once at start.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;
using e2e::present;

// A pair file that holds 2 and 1 in one of its accepted forms: the pair is
// offered and confirmed, so the file keeps its exact bytes and the
// conversion goes from b.cod to a.cod.
e2e::row pair_confirmed(std::string name, std::string t12) {
  return {
      .name = std::move(name),
      .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_b}, {"tramutex.t12", t12}},
      .input = "lettera.bra\n\n\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "a.cod") +
             confirm + finish("lettera-cnv.txt"),
      .err = "",
      .files_after = {exact("tramutex.t12", t12), exact("lettera-cnv.txt", in_a)},
  };
}

// A pair file that is unusable: it is deleted at start, and the table list
// comes at once. The input ends at the source prompt.
e2e::row pair_unusable(std::string name, std::string t12) {
  return {
      .name = std::move(name),
      .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}, {"tramutex.t12", t12}},
      .input = "lettera.bra\n",
      .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source,
      .err = input_ended,
      .files_after = {absent("tramutex.t12"), absent("tramutex.pth")},
      .status = 1,
  };
}

// A folder file that is unusable: deleted at start, no working-folder line,
// and the first prompt shows prompt. The input ends there.
e2e::row folder_unusable(std::string name, std::string pth, std::string prompt) {
  return {
      .name = std::move(name),
      .files = {{"tramutex.pth", pth}, {"sub/lettera.bra", in_a}},
      .input = "",
      .out = banner + prompt,
      .err = input_ended,
      .files_after = {absent("tramutex.pth"), exact("sub/lettera.bra", in_a)},
      .status = 1,
  };
}

const std::string pth_sub = " 4 11\r\n sub\\\r\n lettera.bra\r\n";

const std::vector<e2e::row> settings_rows = {
    pair_confirmed("PairOnOneLine", " 2 1\r\n"),
    pair_confirmed("PairOnTwoLines", " 2\r\n 1\r\n"),
    pair_confirmed("PairWithComma", "2,1\n"),
    pair_confirmed("PairWithoutLineEnd", "2 1"),
    pair_confirmed("PairFollowedByMore", " 2 1 7\r\n"),

    pair_unusable("PairFileEmpty", ""),
    pair_unusable("PairFileOneNumber", " 3\r\n"),
    pair_unusable("PairFileText", "uno due\r\n"),
    pair_unusable("PairFileDecimalPoint", " 1.5 2\r\n"),
    pair_unusable("PairFileExponent", " 1E1 2\r\n"),
    pair_unusable("PairFileTooLargeNumber", " 99999999999 1\r\n"),

    folder_unusable("FolderFileEmpty", "", ask_name()),
    folder_unusable("FolderFileText", "x y\r\n sub\\\r\n lettera.bra\r\n", ask_name()),
    folder_unusable("FolderFileLengthTooLarge", " 200 11\r\n sub\\\r\n lettera.bra\r\n",
                    ask_name()),
    folder_unusable("FolderFileLengthNegative", " 4 -1\r\n sub\\\r\n lettera.bra\r\n", ask_name()),
    folder_unusable("FolderFileDecimalPoint", " 4.0 11\r\n sub\\\r\n lettera.bra\r\n", ask_name()),
    // A file deleted at start leaves the defaults in force: no name is
    // proposed, whatever was read before the file failed.
    folder_unusable("FolderLineEmpty", " 4 11\r\n\r\n lettera.bra\r\n", ask_name()),
    folder_unusable("FolderLineStartsWithTwoBlanks", " 4 11\r\n   sub\\\r\n lettera.bra\r\n",
                    ask_name()),
    folder_unusable("FolderFileWithoutNameLine", " 4 11\r\n sub\\\r\n", ask_name()),
    folder_unusable("FolderFileWithLengthsOnly", " 8 11\r\n", ask_name()),

    // Neither the folder nor the lengths of a file that ended early apply: a
    // bare reply names a file of the current folder.
    {.name = "IncompleteFolderFileLeavesDefaults",
     .files = {{"tramutex.pth", " 4 11\r\n sub\\\r\n"},
               {"sub/lettera.bra", in_b},
               {"lettera.bra", in_a}},
     .input = "lettera.bra\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading + no_tables,
     .files_after = {absent("tramutex.pth")},
     .status = 1},
    {.name = "LengthsOnlyFolderFileLeavesDefaults",
     .files = {{"tramutex.pth", " 8 11\r\n"}, {"lettera.bra", in_a}},
     .input = "lettera.bra\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading + no_tables,
     .files_after = {absent("tramutex.pth")},
     .status = 1},

    // A valid folder file: the working-folder line, the remembered name
    // proposed, and the file left as it was.
    {.name = "FolderFileShownAndKept",
     .files = {{"tramutex.pth", pth_sub}, {"sub/lettera.bra", in_a}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra"),
     .err = input_ended,
     .files_after = {exact("tramutex.pth", pth_sub)},
     .status = 1},
    // A repeat count stands for copies of the value: 2*2 is the pair 2 2.
    {.name = "PairWithRepeatCount",
     .files =
         {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_b}, {"tramutex.t12", "2*2\r\n"}},
     .input = "lettera.bra\n\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + pair_line("b.cod", "b.cod") +
            confirm + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", "2*2\r\n"), exact("lettera-cnv.txt", in_b)}},
    // Other forms of a valid folder file.
    {.name = "FolderFileWithLfLineEnds",
     .files = {{"tramutex.pth", " 4 11\n sub\\\n lettera.bra\n"}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra"),
     .err = input_ended,
     .files_after = {exact("tramutex.pth", " 4 11\n sub\\\n lettera.bra\n")},
     .status = 1},
    {.name = "FolderFileWithoutFinalLineEnd",
     .files = {{"tramutex.pth", " 4 11\r\n sub\\\r\n lettera.bra"}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra"),
     .err = input_ended,
     .files_after = {exact("tramutex.pth", " 4 11\r\n sub\\\r\n lettera.bra")},
     .status = 1},
    {.name = "FolderLengthsWithComma",
     .files = {{"tramutex.pth", "4,11\r\n sub\\\r\n lettera.bra\r\n"}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra"),
     .err = input_ended,
     .files_after = {exact("tramutex.pth", "4,11\r\n sub\\\r\n lettera.bra\r\n")},
     .status = 1},
    // The lengths cut or pad what the lines hold.
    {.name = "FolderLengthsCutTheLines",
     .files = {{"tramutex.pth", " 4 7\r\n sub\\altro\r\n lettera.bra\r\n"}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name("lettera"),
     .err = input_ended,
     .status = 1},
    // Blanks and commas in the folder and the name belong to them.
    {.name = "FolderFileWithBlanksAndCommas",
     .files = {{"tramutex.pth", " 10 9\r\n dati, mie\\\r\n a b,c.bra\r\n"}},
     .input = "",
     .out = banner + folder_line("dati, mie\\") + ask_name("a b,c.bra"),
     .err = input_ended,
     .files_after = {exact("tramutex.pth", " 10 9\r\n dati, mie\\\r\n a b,c.bra\r\n")},
     .status = 1},
    // A folder of 58 characters does not fit after the 22 columns of its
    // line's text, so it begins a line of its own.
    {.name = "LongWorkingFolderOnItsOwnLine",
     .files = {{"tramutex.pth", " 58 0\r\n " + std::string(57, 'c') + "\\\r\n \r\n"}},
     .input = "",
     .out = banner + "  Cartella di lavoro: \n " + std::string(57, 'c') + "\\\n" + ask_name(),
     .err = input_ended,
     .status = 1},
    {.name = "WorkingFolderOf57CharactersSharesTheLine",
     .files = {{"tramutex.pth", " 57 0\r\n " + std::string(56, 'c') + "\\\r\n \r\n"}},
     .input = "",
     .out = banner + folder_line(std::string(56, 'c') + "\\") + ask_name(),
     .err = input_ended,
     .status = 1},
    // Settings are looked for in the current folder only.
    {.name = "SettingsOfAnotherFolderAreNotRead",
     .files = {{"sub/tramutex.pth", pth_sub}, {"sub/tramutex.t12", " 1 2\r\n"}},
     .input = "",
     .out = banner + ask_name(),
     .err = input_ended,
     .files_after = {exact("sub/tramutex.pth", pth_sub), exact("sub/tramutex.t12", " 1 2\r\n"),
                     present("tabelle.txt")},
     .no_other_files = true,
     .status = 1},
};

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Settings, RowTest, testing::ValuesIn(settings_rows), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Settings, PacedRowTest,
                         testing::ValuesIn(e2e::with_replies(settings_rows)), e2e::row_name);
