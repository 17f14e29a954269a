// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta mostra: the cells written by the built program.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

// In mostra_unicode the blank and U+2800 both show as the empty cell, the letter a becomes the one
// counted square, CR LF is a single line end and the form feed draws the page line. In the row
// with several files the length 6 is needed because the text holds a zero byte, which would
// otherwise end it; that byte shows as a blank, and the tab after the first cell fills with 7
// blanks up to column 8. The fields of a row must keep the order of their declaration, as
// designated initializers require.
const std::vector<e2e::row> mostra_rows = {
    {
        .name = "mostra_unicode",
        .files = {{"x.txt", "\u2801 \u2800a\r\n\u28ff\f"}},
        .out = "\u2801\u2800\u2800\u25a1\n"
               "\u28ff\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\n"
               "legenda:\n"
               "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un "
               "bit per punto)\n"
               "  \u25a1 senza cella in unicode: caratteri non braille (1 volta)\n",
        .args = {"mostra", "-t", "unicode", "x.txt"},
    },
    {
        .name = "mostra_unicode_has_no_bytes_to_show_beside",
        .files = {{"x.txt", "\u2801"}},
        .err = "tramuta mostra: --affianca non vale con la tabella unicode: non ci sono byte da "
               "mostrare\n",
        .status = 2,
        .args = {"mostra", "-t", "unicode", "--affianca", "x.txt"},
    },
    {
        .name = "mostra_utf8",
        .files = {a_cod, {"x.bra", "AB D\n"}},
        .out = "\u2801\u2803\u2800\u2819\n"
               "\n"
               "legenda:\n"
               "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un "
               "bit per punto)\n"
               "  \u25a1 byte senza cella in a.cod: nessuno\n",
        .args = {"mostra", "--tabella", "a.cod", "x.bra"},
    },
    {
        .name = "mostra_several_files_layout_no_legend",
        .files = {a_cod, {"x.bra", std::string("A\tB\0D\x0c", 6)}, {"y.bra", "BA"}},
        .out = "==> x.bra <==\n"
               "\u2801       \u2803 \u2819\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\n"
               "==> y.bra <==\n"
               "\u2803\u2801\n",
        .args = {"mostra", "-t", "a.cod", "--senza-legenda", "x.bra", "y.bra"},
    },
    {
        .name = "mostra_special_file",
        .files = {a_cod},
        .err = "tramuta mostra: /dev/zero: non è un file regolare\n",
        .status = 2,
        .posix_only = true,
        .args = {"mostra", "-t", "a.cod", "/dev/zero"},
    },
};

}  // namespace

using e2e::RowTest;
// Makes one RowTest of each row, named through row_name. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mostra, RowTest, testing::ValuesIn(mostra_rows), e2e::row_name);
