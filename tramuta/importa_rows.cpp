// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows for tramuta importa and esporta: the built program in a
// fresh folder, its messages, exit status and the files it writes.
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::absent;
using e2e::exact;

// Runs importa and esporta as a user would and compares messages, status and files byte for byte.
// Four shared texts link the two directions: importing ttb must give cod, and exporting cod must
// give dis or ttb_out, so a change to one of them usually calls for a change to the others. The
// rows list the files put in the folder, the arguments and what is expected afterwards, and
// RowTest at the end turns them into tests. Texts and rows are built in the order they stand here,
// so the texts must stay above the rows that copy them.
const std::string ttb =
    "# BRLTTY Text Table - Prova\n"
    "char a 1\nchar b (12)\nalias \\xe0 a\nchar \\u2018 6\nchar \\s 0\nchar \\x7f 78\n";

// What is left of ttb in ISO-8859-1, in byte order and with CR LF ends. The parentheses of (12)
// go, and the alias gives byte 224 the dots of a. Two characters are missing: U+2018, which has no
// byte in the code page, and the space, which falls on the bytes 0 to 32 that pass unchanged.
// Hence the 4 bytes in the message.
const std::string cod = "1 'Prova'\r\n97 1\r\n98 12\r\n127 78\r\n224 1\r\n";

// The space line is there although cod has no byte 32, and it is not among the 4 bytes of the
// message. Code points have four upper-case hex digits. The heading names p.cod, so a row that
// uses this text must call its input file that.
const std::string dis =
    "# liblouis: Prova\n#\n# Display table made by tramuta esporta from p.cod\n\n"
    "display \\s 0\ndisplay \\x0061 1\ndisplay \\x0062 12\ndisplay \\x007F 78\n"
    "display \\x00E0 1\n";

// U+00E0 has the same dots as U+0061 and is written as glyph, not char; the display table above
// uses one word for both.
const std::string ttb_out =
    "# BRLTTY Text Table - Prova\n#\n# Made by tramuta esporta from p.cod\n\n"
    "char \\s 0\nchar \\u0061 1\nchar \\u0062 12\nchar \\u007F 78\nglyph \\u00E0 1\n";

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
// The macro joins the suite name to other words to make identifiers, so it needs the plain RowTest
// from the using line above, not e2e::RowTest. GoogleTest wants test names that are unique and
// made of letters, digits and underscores; new .name values should keep to that.
INSTANTIATE_TEST_SUITE_P(Importa, RowTest, testing::ValuesIn(importa_rows), e2e::row_name);
