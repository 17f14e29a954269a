// SPDX-License-Identifier: LGPL-2.1-or-later
// Files that cannot be read or written: the run reports them and goes on,
// or ends at the closing prompt with exit status 1.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;
using e2e::present;

// 40 characters: the catalogue keeps the first 32, which name no file.
const std::string long_cod = "abcdefghijklmnopqrstuvwxyz0123456789.cod";
const std::string cut_cod = long_cod.substr(0, 32);

const std::vector<e2e::row> fault_rows = {
    // A settings file that is a folder cannot be rewritten: a warning, and
    // the run goes on.
    {.name = "FolderFileCannotBeSaved",
     .files = {{"a.cod", a_cod},
               {"b.cod", b_cod},
               {"sub/lettera.bra", in_a},
               {"tramutex.pth/resta", "x"}},
     .input = "sub\\lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + "  Attenzione: impossibile salvare il file tramutex.pth\n" +
            converted("sub\\lettera-cnv.txt") + list_ab() + ask_source + ask_target +
            pair_line("a.cod", "b.cod") + finish("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth/resta", "x"), exact("sub/lettera-cnv.txt", in_b),
                     exact("sub/lettera.bra", in_a), exact("tramutex.t12", " 1 2\r\n"),
                     exact("a.cod", a_cod), exact("b.cod", b_cod), present("tabelle.txt")},
     .no_other_files = true},
    // A settings file that may only be read is not rewritten: a warning, the
    // file keeps its bytes and the run goes on.
    {.name = "ReadOnlyPairFileIsKept",
     .files = {{"a.cod", a_cod},
               {"b.cod", b_cod},
               {"lettera.bra", in_a},
               {.name = "tramutex.t12", .bytes = " 3 4\r\n", .read_only = true}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "b.cod") +
            "  Attenzione: impossibile salvare il file tramutex.t12\n" + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12", " 3 4\r\n"), exact("lettera-cnv.txt", in_b),
                     exact("lettera.bra", in_a), exact("a.cod", a_cod), exact("b.cod", b_cod),
                     present("tabelle.txt")},
     .no_other_files = true,
     .unprivileged = true},
    {.name = "PairFileCannotBeSaved",
     .files =
         {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}, {"tramutex.t12/resta", "x"}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "b.cod") +
            "  Attenzione: impossibile salvare il file tramutex.t12\n" + finish("lettera-cnv.txt"),
     .files_after = {exact("tramutex.t12/resta", "x"), exact("lettera-cnv.txt", in_b),
                     exact("lettera.bra", in_a), exact("a.cod", a_cod), exact("b.cod", b_cod),
                     present("tabelle.txt")},
     .no_other_files = true},

    // The listing file cannot be put in place: a warning, and the tables
    // from the listing made in memory.
    {.name = "ListingCannotBeSaved",
     .files =
         {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}, {"tabelle.txt/resta", "x"}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + "  Attenzione: impossibile salvare il file tabelle.txt\n" + ask_name() +
            converted("lettera-cnv.txt") + list_ab() + ask_source + ask_target +
            pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("tabelle.txt/resta", "x"), exact("lettera-cnv.txt", in_b),
                     exact("lettera.bra", in_a), exact("tramutex.t12", " 1 2\r\n"),
                     exact("a.cod", a_cod), exact("b.cod", b_cod)},
     .no_other_files = true,
     .posix_only = true},
    // Two spellings of the listing's name: the one read is the one written.
    {.name = "ListingWrittenOverTheFileRead",
     .files = {{"a.cod", a_cod},
               {"b.cod", b_cod},
               {"lettera.bra", in_a},
               {"TABELLE.TXT",
                " V\r\n S\r\n\r\n D\r\n\r\n" + e2e::pad("x", 36) + "vecchio.cod\r\n"},
               {"tabelle.txt", ""}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("lettera-cnv.txt", in_b), present("TABELLE.TXT")},
     .posix_only = true},

    // A catalogue entry that names no file: listed with a blank title,
    // selectable, and reported when it is loaded; nothing is created.
    {.name = "MissingCodeTable",
     .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {long_cod, a_cod}, {"lettera.bra", in_a}},
     .input = "lettera.bra\n2\n3\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, cut_cod, "") +
            entry(3, "b.cod", "Tabella B") + ask_source + ask_target + pair_line(cut_cod, "b.cod") +
            "  Errore: impossibile aprire il file " + cut_cod + "\n" + closing,
     .files_after = {absent(cut_cod), absent("lettera-cnv.txt"), exact("tramutex.t12", " 2 3\r\n"),
                     exact(long_cod, a_cod), exact("a.cod", a_cod), exact("b.cod", b_cod),
                     exact("lettera.bra", in_a), present("tabelle.txt")},
     .no_other_files = true,
     .status = 1},
    {.name = "MissingTargetTable",
     .files = {{"a.cod", a_cod}, {long_cod, a_cod}, {"lettera.bra", in_a}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, cut_cod, "") + ask_source + ask_target +
            pair_line("a.cod", cut_cod) + "  Errore: impossibile aprire il file " + cut_cod + "\n" +
            closing,
     .files_after = {absent(cut_cod), absent("lettera-cnv.txt")},
     .status = 1},

    // The end of the input at the closing prompt keeps the status earned.
    {.name = "InputEndsAtClosingPromptAfterFailure",
     .files = {{"a.cod", a_cod}, {long_cod, a_cod}, {"lettera.bra", in_a}},
     .input = "lettera.bra\n1\n2\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + heading +
            entry(1, "a.cod", "Tabella A") + entry(2, cut_cod, "") + ask_source + ask_target +
            pair_line("a.cod", cut_cod) + "  Errore: impossibile aprire il file " + cut_cod + "\n" +
            closing,
     .files_after = {absent(cut_cod), absent("lettera-cnv.txt")},
     .status = 1},

    // The output name is taken by a folder: the write fails with the
    // system's reason, the folder is left as it was, no temporary file stays.
    {.name = "OutputCannotBeWritten",
     .files = {{"a.cod", a_cod},
               {"b.cod", b_cod},
               {"lettera.bra", in_a},
               {"lettera-cnv.txt/resta", "x"}},
     .input = "lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "b.cod") + blank_line +
            "  Errore: impossibile scrivere il file lettera-cnv.txt\n" + e2e::any_line + closing,
     .files_after = {exact("lettera-cnv.txt/resta", "x"), exact("lettera.bra", in_a),
                     exact("tramutex.t12", " 1 2\r\n"), exact("a.cod", a_cod),
                     exact("b.cod", b_cod), present("tabelle.txt")},
     .no_other_files = true,
     .status = 1},
};

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Faults, RowTest, testing::ValuesIn(fault_rows), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Faults, PacedRowTest, testing::ValuesIn(e2e::with_replies(fault_rows)),
                         e2e::row_name);
