// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta esporta: the built program in a fresh folder,
// its messages, exit status and the table it writes.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

// Runs esporta through its outcomes: a table written beside its source, one sent to standard
// output, one with bytes left out, and two refusals. Fields a row omits still count as
// expectations, so the standard output row also demands an empty standard error and status 0.
// Bytes left out are only warnings: of 65, 66 and 129 just 65 survives, giving "1 byte" and status
// 0. An irregular table ends with status 1, an unknown format with 2, and neither leaves an output
// file.
const std::vector<e2e::row> esporta_rows = {
    {
        .name = "esporta_dis",
        .files = {{"p.cod", cod}},
        .err = "tramuta esporta: p.cod -> p.dis: 4 byte\n",
        .files_after = {exact("p.dis", dis)},
        .args = {"esporta", "--formato", "dis", "p.cod"},
    },
    {
        .name = "esporta_ttb_to_standard_output",
        .files = {{"p.cod", cod}},
        .out = ttb_out,
        .files_after = {absent("p.ttb")},
        .args = {"esporta", "--formato", "ttb", "-o", "-", "p.cod"},
    },
    {
        .name = "esporta_leaves_out_bytes_it_cannot_write",
        .files = {{"q.cod", "1 q\r\n65 1\r\n66 41\r\n129 2\r\n"}},
        .err = "tramuta esporta: q.cod: avviso: byte 66 (punti 41) lasciato fuori: i punti non "
               "sono cifre da 1 a 8 in ordine crescente\n"
               "tramuta esporta: q.cod: avviso: byte 129 (punti 2) lasciato fuori: la codifica "
               "cp1252 non ha un carattere per questo byte\n"
               "tramuta esporta: q.cod -> q.ttb: 1 byte\n",
        .files_after = {exact("q.ttb",
                              "# BRLTTY Text Table - q\n#\n# Made by tramuta esporta from q.cod\n\n"
                              "char \\s 0\nchar \\u0041 1\n")},
        .posix_only = true,
        .args = {"esporta", "--formato", "ttb", "--codifica", "cp1252", "q.cod"},
    },
    {
        .name = "esporta_irregular_table",
        .files = {{"r.cod", "1 r\n65\n"}},
        .err = "r.cod:2: errore: formato irregolare: la tabella non si esporta\n",
        .files_after = {absent("r.dis")},
        .status = 1,
        .args = {"esporta", "--formato", "dis", "r.cod"},
    },
    {
        .name = "esporta_unknown_format",
        .files = {{"p.cod", cod}},
        .err = "tramuta esporta: formato sconosciuto: pdf (dis o ttb)\n",
        .files_after = {exact("p.cod", cod)},
        .no_other_files = true,
        .status = 2,
        .args = {"esporta", "--formato", "pdf", "p.cod"},
    },
};

}  // namespace

using e2e::RowTest;
// Only RowTest is instantiated, because no row here sets input and so PacedRowTest would have no
// reply to type. The test names come from the rows, so two rows must not share a name.
INSTANTIATE_TEST_SUITE_P(Esporta, RowTest, testing::ValuesIn(esporta_rows), e2e::row_name);
