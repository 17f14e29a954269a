// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta importa: the built program in a fresh folder,
// its messages, exit status and the table it writes.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

// Feeds small source tables to tramuta importa and pins its messages, exit status and the .cod it
// writes. A row gives the folder before the run, the arguments and what must be found afterwards;
// fields left out keep their defaults, and those given must follow the order of declaration, as
// designated initializers require. Output goes in byte order, not source order: under cp1252,
// U+20AC, U+00E9 and a come out as 97, 128, 233. After a bad line the later ones are still
// checked, but no table is written, so p.cod stays "old" with status 1; a missing file or an
// unknown code page gives 2.
const std::vector<e2e::row> importa_rows = {
    {
        .name = "importa_brltty_table",
        .files = {{"p.ttb", ttb}},
        .err = "tramuta importa: p.ttb: 4 byte con una cella in ISO-8859-1\n"
               "tramuta importa: p.ttb: 1 carattere lasciato fuori: non stanno nella codifica: "
               "U+2018 \u2018\n"
               "tramuta importa: p.ttb: 1 carattere lasciato fuori: cadono sui byte da 0 a 32, "
               "che passano invariati: U+0020\n"
               "tramuta importa: p.ttb -> p.cod: titolo \"Prova\"\n",
        .files_after = {exact("p.cod", cod), exact("p.ttb", ttb)},
        .no_other_files = true,
        .args = {"importa", "p.ttb"},
    },
    {
        .name = "importa_title_output_and_code_page",
        .files = {{"e.dis", "display \\x20AC 1578\ndisplay \\x00e9 123456\ndisplay a 1\n"}},
        .err = "tramuta importa: e.dis: 3 byte con una cella in cp1252\n"
               "tramuta importa: e.dis -> euro.cod: titolo \"Euro e accenti\"\n",
        .files_after = {exact("euro.cod",
                              "1 'Euro e accenti'\r\n97 1\r\n128 1578\r\n233 123456\r\n")},
        .args = {"importa", "--codifica", "cp1252", "--titolo", "Euro e accenti", "-o", "euro.cod",
                 "e.dis"},
    },
    {
        .name = "importa_to_standard_output",
        .files = {{"p.ttb", "char a 1\n"}},
        .out = "1 'p'\r\n97 1\r\n",
        .err = "tramuta importa: p.ttb: 1 byte con una cella in ISO-8859-1\n",
        .files_after = {absent("p.cod")},
        .args = {"importa", "-o", "-", "p.ttb"},
    },
    {
        .name = "importa_errors_write_nothing",
        .files = {{"p.ttb", "char a 1\n\nchar b 19\nchr c 1\n"}, {"p.cod", "old"}},
        .err = "p.ttb:3: errore: punto non valido: 9\n"
               "p.ttb:4: errore: direttiva sconosciuta: chr\n"
               "tramuta importa: p.ttb: 1 byte con una cella in ISO-8859-1\n"
               "tramuta importa: p.ttb: 2 errori: la tabella non viene scritta\n",
        .files_after = {exact("p.cod", "old"), exact("p.ttb", "char a 1\n\nchar b 19\nchr c 1\n")},
        .no_other_files = true,
        .status = 1,
        .args = {"importa", "p.ttb"},
    },
    {
        .name = "importa_skipped_opcodes_are_counted",
        .files = {{"t.ctb", "include t.uti\nalways the 2346\nalways and 12346\nlowercase b 12\n"},
                  {"t.uti", "lowercase a 1\ncapsletter 6\nlowercase \\x00e9 4-15\n"}},
        .err = "tramuta importa: t.ctb: 2 byte con una cella in ISO-8859-1\n"
               "tramuta importa: t.ctb: 4 istruzioni saltate (non danno una cella a un "
               "carattere): always 2, capsletter 1, lowercase (più celle) 1\n"
               "tramuta importa: t.ctb -> t.cod: titolo \"t\"\n",
        .files_after = {exact("t.cod", "1 't'\r\n97 1\r\n98 12\r\n")},
        .args = {"importa", "t.ctb"},
    },
    {
        .name = "importa_missing_table",
        .err = "tramuta importa: manca.ttb: file non trovato\n",
        .no_other_files = true,
        .status = 2,
        .args = {"importa", "manca.ttb"},
    },
    {
        .name = "importa_unknown_code_page",
        .files = {{"p.ttb", "char a 1\n"}},
        .err = "tramuta importa: cp99999: codifica sconosciuta: cp99999\n",
        .files_after = {absent("p.cod")},
        .status = 2,
        .args = {"importa", "--codifica", "cp99999", "p.ttb"},
    },
};

}  // namespace

using e2e::RowTest;
// GoogleTest makes one test of each row, under names that begin with Importa/, so the same suite
// can be instantiated elsewhere with another prefix. The suite is named without its namespace
// because the macro pastes that name into identifiers, where e2e::RowTest would not compile; hence
// the using declaration before it. The names given by e2e::row_name must be unique and hold only
// letters, digits and underscores, so keep the name field of a new row to that form.
INSTANTIATE_TEST_SUITE_P(Importa, RowTest, testing::ValuesIn(importa_rows), e2e::row_name);
